// Away from Windows, ime.ini is read and written by the portable reader.
#include "app/settings/ini_portable.h"
#include "app/settings/settings_store.h"

namespace wordlark {

IniOpener platform_ini_opener() { return open_portable_ini; }

}  // namespace wordlark
