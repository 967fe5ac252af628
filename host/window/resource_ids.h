// Resource numbers of Tesvel.exe, shared by the resource script and the code.
#pragma once

#define IDD_MAIN_WINDOW 102
#define IDC_MOVIE 1000
#define IDI_PROGRAM 128
#define IDR_SHORTCUTS 130
