// Identifiers of the controls the system's property sheet adds around its
// pages (the names MFC's afxres.h gives them); the Win32 headers name none.
#pragma once

#define ID_APPLY_NOW 0x3021
