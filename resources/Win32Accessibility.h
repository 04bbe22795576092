#pragma once

// Names for screen readers of the controls whose text does not say what they are (an edit, a
// check box without text or reading only "aktywny,"), given through the system's dynamic
// annotation: the stock accessible object of the control then answers with the name set here.

#include <windows.h>

#include <string_view>
#include <vector>

#include "Win32DialogBuilder.h"

struct IAccPropServices;

namespace telikon::win32 {

class AccessibleNames {
  public:
    AccessibleNames() = default;
    // Names the controls of `dialog`, made from a template whose names `names` are. COM is
    // made ready on this thread for as long as the object lives.
    AccessibleNames(HWND dialog, const std::vector<AccessibleName>& names);
    ~AccessibleNames();
    AccessibleNames(AccessibleNames&& other) noexcept;
    AccessibleNames& operator=(AccessibleNames&& other) noexcept;
    AccessibleNames(const AccessibleNames&) = delete;
    AccessibleNames& operator=(const AccessibleNames&) = delete;

    // Names one more control, or names it anew, with a description beside (empty: none), and
    // tells screen readers that the name changed.
    HRESULT Set(HWND control, std::wstring_view name, std::wstring_view description = {});

    // Takes the names back; to be called while the windows still exist (WM_DESTROY).
    void Clear();

    // S_OK once every name is set; else the failure of the last one, E_NOTIMPL where the
    // system has no annotation (Wine).
    HRESULT status() const { return status_; }

  private:
    IAccPropServices* services_ = nullptr;
    bool comReady_ = false;
    std::vector<HWND> annotated_;
    HRESULT status_ = S_OK;
};

}  // namespace telikon::win32
