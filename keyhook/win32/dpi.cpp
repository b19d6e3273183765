#include "keyhook/win32/dpi.h"

#include <atomic>

#include "common/dpi_scale.h"

namespace wordlark::dpi {
namespace {

using SetThreadContextFn = void*(WINAPI*)(void*);
using GetThreadContextFn = void*(WINAPI*)();
using AwarenessFn = int(WINAPI*)(void*);
using LogicalToPhysicalFn = BOOL(WINAPI*)(HWND, POINT*);
using DpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using DpiForSystemFn = UINT(WINAPI*)();
using MetricForDpiFn = int(WINAPI*)(int, UINT);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE.
void* const kPerMonitorV2 = reinterpret_cast<void*>(static_cast<intptr_t>(-4));
void* const kPerMonitor = reinterpret_cast<void*>(static_cast<intptr_t>(-3));
constexpr int kAwarenessPerMonitor = 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
constexpr int kEffectiveDpi = 0;         // MDT_EFFECTIVE_DPI

// One looked-up function: 0 not looked up yet, -1 absent. Threads that look
// it up at the same moment find the same address.
template <typename Fn>
Fn lookup(std::atomic<intptr_t>& slot, HMODULE module, const char* name) {
  intptr_t v = slot.load(std::memory_order_acquire);
  if (v == 0) {
    const FARPROC f = module ? GetProcAddress(module, name) : nullptr;
    v = f ? reinterpret_cast<intptr_t>(f) : -1;
    slot.store(v, std::memory_order_release);
  }
  return v == -1 ? nullptr : reinterpret_cast<Fn>(v);
}

HMODULE user32() { return GetModuleHandleA("user32.dll"); }

// shcore.dll, from the system folder only; loaded once and kept, since
// another thread may be calling into it (two threads that load it at once
// each keep a reference, which is harmless). Absent before Windows 8.1.
HMODULE shcore() {
  static std::atomic<intptr_t> module{0};
  intptr_t v = module.load(std::memory_order_acquire);
  if (v == 0) {
    HMODULE m = GetModuleHandleA("shcore.dll");
    if (!m) m = LoadLibraryExA("shcore.dll", nullptr, 0x800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
    v = m ? reinterpret_cast<intptr_t>(m) : -1;
    module.store(v, std::memory_order_release);
  }
  return v == -1 ? nullptr : reinterpret_cast<HMODULE>(v);
}

std::atomic<intptr_t> g_set_context{0}, g_get_context{0}, g_awareness{0}, g_to_physical{0},
    g_monitor_dpi{0}, g_system_dpi{0}, g_metric{0};

}  // namespace

void* enter_physical() {
  const auto set =
      lookup<SetThreadContextFn>(g_set_context, user32(), "SetThreadDpiAwarenessContext");
  if (!set) return nullptr;
  // Per-monitor v2 came with Windows 10 1703; 1607 knows per-monitor only.
  void* previous = set(kPerMonitorV2);
  if (!previous) previous = set(kPerMonitor);
  return previous;
}

void leave(void* previous) {
  if (!previous) return;
  if (const auto set =
          lookup<SetThreadContextFn>(g_set_context, user32(), "SetThreadDpiAwarenessContext"))
    set(previous);
}

bool thread_per_monitor() {
  const auto get =
      lookup<GetThreadContextFn>(g_get_context, user32(), "GetThreadDpiAwarenessContext");
  const auto awareness =
      lookup<AwarenessFn>(g_awareness, user32(), "GetAwarenessFromDpiAwarenessContext");
  return get && awareness && awareness(get()) == kAwarenessPerMonitor;
}

void logical_to_physical(HWND window, POINT* point) {
  const auto convert = lookup<LogicalToPhysicalFn>(g_to_physical, user32(),
                                                   "LogicalToPhysicalPointForPerMonitorDPI");
  POINT p = *point;
  if (window && convert && convert(window, &p)) *point = p;
}

UINT monitor_dpi(HMONITOR monitor) {
  const auto get = lookup<DpiForMonitorFn>(g_monitor_dpi, shcore(), "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (!monitor || !get || get(monitor, kEffectiveDpi, &x, &y) != S_OK || y == 0) return kBaseDpi;
  return y;
}

UINT system_dpi() {
  const auto get = lookup<DpiForSystemFn>(g_system_dpi, user32(), "GetDpiForSystem");
  if (!get) return kBaseDpi;
  // A thread that is not DPI aware is told 96.
  void* previous = enter_physical();
  const UINT d = get();
  leave(previous);
  return d ? d : kBaseDpi;
}

int metric(int index, UINT at_dpi) {
  if (const auto get = lookup<MetricForDpiFn>(g_metric, user32(), "GetSystemMetricsForDpi"))
    return get(index, at_dpi ? at_dpi : kBaseDpi);
  return GetSystemMetrics(index);
}

HFONT make_popup_font(UINT at_dpi) {
  LOGFONTA lf{};
  if (!GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf)) return nullptr;
  const int32_t height = popup_font_height(lf.lfHeight, system_dpi(), at_dpi);
  if (height == 0) return nullptr;
  lf.lfHeight = height;
  lf.lfWidth = 0;
  // The system font is a bitmap font made for one size: an outline font
  // like it is drawn at another.
  lf.lfOutPrecision = OUT_TT_PRECIS;
  return CreateFontIndirectA(&lf);
}

}  // namespace wordlark::dpi
