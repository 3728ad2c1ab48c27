#ifndef TQ735_TESTAPP_WIN32_CONTROL_IDS_H
#define TQ735_TESTAPP_WIN32_CONTROL_IDS_H

// The control ids of the window: a control's name in the window's
// description, for the window itself and for programs that find its
// controls. A button's id is also the id of its WM_COMMAND.
#define IDI_TQ735TEST 1

#define ID_BUTTON1 101
#define ID_BUTTON2 102
#define ID_BUTTON3 103
#define ID_BUTTON4 104
#define ID_BUTTON5 105

#define ID_GROUP_BOX1 201
#define ID_GROUP_BOX2 202
#define ID_GROUP_BOX3 203
#define ID_GROUP_BOX4 204

// CheckBox1 to CheckBox7: ID_CheckBox1 + 0 to 6.
#define ID_CHECK_BOX1 301

// Edit2 to Edit5: ID_Edit2 + 0 to 3.
#define ID_EDIT2 402

#define ID_FLOAT_EDIT1 501
#define ID_FLOAT_EDIT2 502
#define ID_FLOAT_EDIT3 503
#define ID_FLOAT_EDIT4 504

// Label1 to Label12: ID_Label1 + 0 to 11.
#define ID_LABEL1 601

#define ID_STATUS_BAR1 701

#endif
