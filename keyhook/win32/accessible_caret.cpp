// The caret a program that draws its own publishes to assistive software:
// the accessible object OBJID_CARET of the focused window. oleacc.dll is
// found at run time, and only once a window has answered with an object
// (which its process made with oleacc, so the library is there already):
// the hook library imports nothing beyond the system's core libraries,
// and a process that never answers is never made to load it.
#include <windows.h>
#include <oleacc.h>

#include <atomic>

#include "keyhook/win32/win32_desktop.h"

namespace wordlark {
namespace {

using ObjectFromLresultFn = HRESULT(WINAPI*)(LRESULT, REFIID, WPARAM, void**);
using VariantClearFn = HRESULT(WINAPI*)(VARIANTARG*);

// IID_IAccessible, spelt out: its definition lives in an import library.
constexpr IID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// A window that takes longer than this to say whether it has a caret
// object is taken for one that has none.
constexpr UINT kAskTimeoutMs = 100;

struct OleFunctions {
  ObjectFromLresultFn object_from_lresult;
  VariantClearFn variant_clear;
};

// Loaded at the first need and kept for the process's life: the libraries
// stay loaded (a reference of ours), so the addresses stay good. A failed
// load is not tried again.
enum : int { kNotLoaded, kLoading, kLoaded, kUnavailable };
std::atomic<int> g_state{kNotLoaded};
OleFunctions g_functions{};

template <typename Fn>
Fn function(HMODULE library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

const OleFunctions* ole_functions() {
  int state = g_state.load(std::memory_order_acquire);
  if (state == kLoaded) return &g_functions;
  if (state == kUnavailable) return nullptr;
  int expected = kNotLoaded;
  // Another thread loading at this moment: this keystroke does without.
  if (!g_state.compare_exchange_strong(expected, kLoading, std::memory_order_acq_rel))
    return expected == kLoaded ? &g_functions : nullptr;
  HMODULE oleacc = LoadLibraryA("oleacc.dll");
  HMODULE oleaut = oleacc ? LoadLibraryA("oleaut32.dll") : nullptr;
  OleFunctions f{};
  if (oleacc && oleaut) {
    f.object_from_lresult = function<ObjectFromLresultFn>(oleacc, "ObjectFromLresult");
    f.variant_clear = function<VariantClearFn>(oleaut, "VariantClear");
  }
  if (!f.object_from_lresult || !f.variant_clear) {
    g_state.store(kUnavailable, std::memory_order_release);
    return nullptr;
  }
  g_functions = f;
  g_state.store(kLoaded, std::memory_order_release);
  return &g_functions;
}

}  // namespace

bool Win32Desktop::accessible_askable(HWND focus) const {
  // Only a window of the thread the hook runs in: its WM_GETOBJECT is then
  // a call, not a wait on another thread, and so are the calls on the
  // object it gives (another apartment's would have no time limit).
  return !target_thread_ && focus && GetWindowThreadProcessId(focus, nullptr) == GetCurrentThreadId();
}

uint32_t Win32Desktop::tick_ms() { return GetTickCount(); }

AccessibleAnswer Win32Desktop::accessible_caret(uint32_t focus_number, Rect* out) {
  // The window's own code runs meanwhile, and may move the caret.
  forget_thread_info();
  HWND focus = to_hwnd(focus_number);
  if (!accessible_askable(focus)) return AccessibleAnswer::no_answer;
  DWORD_PTR result = 0;
  // lParam as oleacc sends it: the object's identifier as 32 bits, not
  // widened with its sign.
  const LPARAM caret_id = static_cast<LPARAM>(static_cast<DWORD>(OBJID_CARET));
  if (!SendMessageTimeoutA(focus, WM_GETOBJECT, 0, caret_id, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                           kAskTimeoutMs, &result))
    return AccessibleAnswer::no_answer;
  // 0: the window leaves it to the system (whose caret it has none of);
  // below 0: an error of the window's.
  const LRESULT reference = static_cast<LRESULT>(result);
  if (reference <= 0) return AccessibleAnswer::none;
  const OleFunctions* ole = ole_functions();
  // The reference is the window's to free only by being taken: without
  // oleacc it stays unclaimed, as with any client that gives up.
  if (!ole) return AccessibleAnswer::none;
  IAccessible* caret = nullptr;
  if (FAILED(ole->object_from_lresult(reference, kIidAccessible, 0, reinterpret_cast<void**>(&caret))) ||
      !caret)
    return AccessibleAnswer::none;

  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT state{};
  bool invisible = false;
  if (SUCCEEDED(caret->get_accState(self, &state))) {
    invisible = state.vt == VT_I4 && (state.lVal & STATE_SYSTEM_INVISIBLE) != 0;
    ole->variant_clear(&state);
  }
  long x = 0, y = 0, w = 0, h = 0;
  const bool placed = !invisible && caret->accLocation(&x, &y, &w, &h, self) == S_OK;
  caret->Release();
  if (!placed) return AccessibleAnswer::hidden;
  *out = Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
              static_cast<int32_t>(y + h)};
  return AccessibleAnswer::shown;
}

}  // namespace wordlark
