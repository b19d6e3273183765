// wordlark.exe: start-up, the message loop and shutdown, in that order.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "app/core/clipboard_import.h"
#include "app/res/resource.h"
#include "app/settings/settings_store.h"
#include "app/win32/app.h"
#include "app/win32/elevation_facts.h"
#include "app/win32/keyboard_hooks.h"
#include "app/win32/main_window.h"
#include "app/win32/typing_window.h"
#include "app/win32/popup_windows.h"
#include "app/win32/shell.h"
#include "common/keyhook_api.h"
#include "common/messages.h"

namespace wordlark {

App& app() {
  static App instance;
  return instance;
}

namespace {

// The library's settings exports, looked up by name at each call; a
// missing export does nothing.
class LibrarySettings final : public HookLibrary {
 public:
  void push(const Config* config) override {
    if (auto f = hook_export<ConfigInitAllFn>("wlkh_config_init_all")) f(config);
  }
  void pull(Config* config) override {
    if (auto f = hook_export<ConfigReadAllFn>("wlkh_config_read_all")) f(config);
  }
  void destroy_all() override {
    if (auto f = hook_export<ConfigDestroyAllFn>("wlkh_config_destroy_all")) f();
  }
  void push_excluded_programs(const char* list) override {
    auto f = hook_export<ExcludedProgramsFn>("wlkh_excluded_programs");
    char* shared = f ? f() : nullptr;
    if (!shared || !list) return;
    // Readers in other processes see the list change under them: it ends
    // inside its field at every moment.
    shared[kExcludedProgramsChars - 1] = '\0';
    lstrcpynA(shared, list, kExcludedProgramsChars);
  }
};

LibrarySettings g_library_settings;

void fail(const char* text) { MessageBoxA(nullptr, text, "Error!", MB_ICONEXCLAMATION | MB_OK); }

}  // namespace

int run(HINSTANCE instance, int show, const char* command_line) {
  // Run as administrator among programs that are not, Wordlark could not
  // be reached by any of them: it says so rather than sit there useless.
  if (choose_start(read_elevation_facts(command_line)) == StartChoice::refuse) {
    MessageBoxA(nullptr, kElevatedRefusal, "Wordlark", MB_ICONWARNING | MB_OK);
    return 1;
  }
  if (FindWindowA(kMainWindowClass, nullptr)) {
    MessageBoxA(nullptr, "The program already loaded!", "Hint", MB_OK);
    return 0;
  }
  App& a = app();
  a.instance = instance;
  InitCommonControls();

  // The data the libraries share exists before anything calls into one.
  if (!shared_data_create()) {
    fail("Wordlark's shared data could not be created.");
    return 0;
  }
  a.hook_library = LoadLibraryA("wordlark_keyhook.dll");
  // The clipboard import classifies characters with the library's table.
  set_clip_word_table(CHARTYPE_is_word);

  a.settings = std::make_unique<SettingsStore>(g_library_settings, platform_ini_opener());
  char exe[kPathChars];
  const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  a.settings->create(n > 0 && n < sizeof exe ? exe : nullptr);

  if (!register_main_window_class(instance)) {
    fail("Window Registration Failed!");
    return 0;
  }
  const Config& c = a.settings->config;
  a.main_window = create_main_window(instance, c.toolbar_x_pos, c.toolbar_y_pos);
  if (!a.main_window) {
    fail("Window Creation Failed!");
    return 0;
  }
  ShowWindow(a.main_window, show);
  UpdateWindow(a.main_window);
  tray_add(a.main_window, IDI_WORDLARK, LoadIconA(instance, MAKEINTRESOURCEA(IDI_WORDLARK)),
           tray_tip_text(true), WM_TRAY_NOTIFY);
  update_check_marks(a.main_window);
  create_popups(a.main_window);

  InitHookParams params{};
  params.main_window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.main_window));
  params.instance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(instance));
  params.comp_popup = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.comp_popup));
  params.cand_popup = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.cand_popup));
  for (int i = 0; i < kTipCount; ++i)
    params.tip_popup[i] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.tip_popup[i]));
  if (!keyboard_hooks_start(params)) {
    tray_remove();
    FreeLibrary(a.hook_library);
    a.hook_library = nullptr;
    shared_data_release();
    return 0;
  }

  start_following_foreground();
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  stop_following_foreground();

  // Done already when the window closed; here for every other way out.
  keyboard_hooks_stop(kLetGoMs);
  close_exchange_buffers();
  tray_remove();
  // The settings were written when the window closed.
  a.settings->release_without_finish();
  a.settings.reset();
  FreeLibrary(a.hook_library);
  a.hook_library = nullptr;
  shared_data_release();
  return static_cast<int>(msg.wParam);
}

}  // namespace wordlark

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
  return wordlark::run(instance, show, command_line);
}
