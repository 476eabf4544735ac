#pragma once
// Truth values of the program's operations: an int holding 1 or 0.
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
