#include "keyhook/win32/clipboard_copy.h"

#include <cstring>
#include <new>
#include <vector>

namespace wordlark {

struct SavedClipboard {
  struct Item {
    UINT format;
    HANDLE data;
  };
  std::vector<Item> items;
};

namespace {

bool open_clipboard() {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(4);
  }
  return false;
}

HANDLE copy_global(HANDLE h) {
  const SIZE_T size = GlobalSize(h);
  const void* from = GlobalLock(h);
  if (!from) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (to) {
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
  } else if (copy) {
    GlobalFree(copy);
    copy = nullptr;
  }
  GlobalUnlock(h);
  return copy;
}

HANDLE copy_metafile_pict(HANDLE h) {
  const auto* from = static_cast<const METAFILEPICT*>(GlobalLock(h));
  if (!from) return nullptr;
  METAFILEPICT pict = *from;
  GlobalUnlock(h);
  pict.hMF = CopyMetaFileA(pict.hMF, nullptr);
  if (!pict.hMF) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, sizeof pict);
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (!to) {
    DeleteMetaFile(pict.hMF);
    if (copy) GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(to, &pict, sizeof pict);
  GlobalUnlock(copy);
  return copy;
}

// Formats whose data cannot be copied: drawn by their owner, or private
// handles the system knows nothing of.
bool copyable(UINT f) {
  if (f == CF_OWNERDISPLAY || f == CF_DSPTEXT || f == CF_DSPBITMAP || f == CF_DSPMETAFILEPICT ||
      f == CF_DSPENHMETAFILE || f == CF_PALETTE)
    return false;
  return !(f >= CF_PRIVATEFIRST && f <= CF_GDIOBJLAST);
}

HANDLE copy_format(UINT f, HANDLE h) {
  switch (f) {
    case CF_BITMAP: return CopyImage(h, IMAGE_BITMAP, 0, 0, 0);
    case CF_ENHMETAFILE: return CopyEnhMetaFile(static_cast<HENHMETAFILE>(h), nullptr);
    case CF_METAFILEPICT: return copy_metafile_pict(h);
    default: return copy_global(h);
  }
}

void free_format(UINT f, HANDLE h) {
  if (!h) return;
  switch (f) {
    case CF_BITMAP: DeleteObject(h); break;
    case CF_ENHMETAFILE: DeleteEnhMetaFile(static_cast<HENHMETAFILE>(h)); break;
    case CF_METAFILEPICT: {
      auto* pict = static_cast<METAFILEPICT*>(GlobalLock(h));
      if (pict) {
        DeleteMetaFile(pict->hMF);
        GlobalUnlock(h);
      }
      GlobalFree(h);
      break;
    }
    default: GlobalFree(h); break;
  }
}

}  // namespace

SavedClipboard* save_clipboard() {
  HWND owner = GetClipboardOwner();
  if (owner && IsHungAppWindow(owner)) return nullptr;
  auto* saved = new (std::nothrow) SavedClipboard;
  if (!saved) return nullptr;
  if (!open_clipboard()) {
    delete saved;
    return nullptr;
  }
  try {
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) {
      if (!copyable(f)) continue;
      HANDLE h = GetClipboardData(f);
      if (!h) continue;
      HANDLE copy = copy_format(f, h);
      if (copy) saved->items.push_back({f, copy});
    }
  } catch (...) {
    // Out of memory: what was copied so far comes back.
  }
  CloseClipboard();
  return saved;
}

void free_saved_clipboard(SavedClipboard* saved) {
  if (!saved) return;
  for (const auto& item : saved->items) free_format(item.format, item.data);
  delete saved;
}

bool restore_clipboard(SavedClipboard* saved, uint32_t ours) {
  if (!saved) return false;
  // Someone else wrote to the clipboard after our paste: theirs stays.
  if (GetClipboardSequenceNumber() != ours || !open_clipboard()) {
    free_saved_clipboard(saved);
    return false;
  }
  EmptyClipboard();
  for (auto& item : saved->items) {
    // Once handed over, the data belongs to the clipboard.
    if (SetClipboardData(item.format, item.data)) item.data = nullptr;
  }
  CloseClipboard();
  free_saved_clipboard(saved);
  return true;
}

}  // namespace wordlark
