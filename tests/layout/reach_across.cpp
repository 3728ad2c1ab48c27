// A file of one layer as the build compiles it, including a header of
// another layer by its bare name: the public one (LAYOUT_PUBLIC) builds;
// with LAYOUT_INTERNAL it also names one of the other layer's own headers,
// which the build keeps from every folder but that layer's and its suites'.
#include LAYOUT_PUBLIC
#ifdef LAYOUT_INTERNAL
#include LAYOUT_INTERNAL
#endif
