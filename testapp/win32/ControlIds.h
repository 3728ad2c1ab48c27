#pragma once

// The control ids of the window: a control's name in the window's
// description, for the window itself and for programs that find its
// controls. A button's id is also the id of its WM_COMMAND.
#define IDI_TQ735TEST 1

#define ID_Button1 101
#define ID_Button2 102
#define ID_Button3 103
#define ID_Button4 104
#define ID_Button5 105

#define ID_GroupBox1 201
#define ID_GroupBox2 202
#define ID_GroupBox3 203
#define ID_GroupBox4 204

// CheckBox1 to CheckBox7: ID_CheckBox1 + 0 to 6.
#define ID_CheckBox1 301

// Edit2 to Edit5: ID_Edit2 + 0 to 3.
#define ID_Edit2 402

#define ID_FloatEdit1 501
#define ID_FloatEdit2 502
#define ID_FloatEdit3 503
#define ID_FloatEdit4 504

// Label1 to Label12: ID_Label1 + 0 to 11.
#define ID_Label1 601

#define ID_StatusBar1 701
