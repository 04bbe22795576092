/*
 * Attaches screen-reader names and descriptions to dialog controls through the accessibility
 * property service. COM and the service pointer are held for the object's lifetime. Every
 * annotated control is listed so that Clear can take its properties back. Failures are recorded in
 * status_, never thrown.
 */
#include "Win32Accessibility.h"

// The GUIDs of the annotation are defined here: MinGW's libuuid holds them together with
// IID_IAccessible, which liboleacc defines too, and the two cannot be linked side by side.
#include <initguid.h>
// After initguid.h:
#include <oleacc.h>

#include <algorithm>
#include <string>
#include <utility>

namespace telikon::win32 {

namespace {

// Follows the sibling chain from the first child, so index 2 takes two GW_HWNDNEXT steps; returns
// null when the dialog has too few children.
HWND ChildAt(HWND dialog, int index) {
    HWND child = GetWindow(dialog, GW_CHILD);
    for (int i = 0; child != nullptr && i < index; ++i) {
        child = GetWindow(child, GW_HWNDNEXT);
    }
    return child;
}

}  // namespace

AccessibleNames::AccessibleNames(HWND dialog, const std::vector<AccessibleName>& names) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comReady_ = SUCCEEDED(com);  // another apartment on this thread serves as well
    status_ = CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAccPropServices, reinterpret_cast<void**>(&services_));
    // Without the service, every later Set returns this failure, so status() tells why no name was
    // set.
    if (FAILED(status_)) {
        services_ = nullptr;
        return;
    }
    // The dialog manager makes the controls in template order, so the place finds controls
    // that share an id (the labels) as well.
    for (const AccessibleName& entry : names) {
        HWND control = ChildAt(dialog, entry.templateIndex);
        // An entry is skipped when the child at its position has another id, so a name never lands
        // on the wrong control.
        if (control == nullptr || GetDlgCtrlID(control) != entry.id) {
            continue;
        }
        // A later success does not reset status_, so a failure stays visible.
        if (const HRESULT result = Set(control, entry.name); FAILED(result)) {
            status_ = result;
        }
    }
}

// Names are cleared while services_ is still held; CoUninitialize only balances a successful
// CoInitializeEx.
AccessibleNames::~AccessibleNames() {
    Clear();
    if (services_ != nullptr) {
        services_->Release();
    }
    if (comReady_) {
        CoUninitialize();
    }
}

AccessibleNames::AccessibleNames(AccessibleNames&& other) noexcept
    : services_(std::exchange(other.services_, nullptr)),
      comReady_(std::exchange(other.comReady_, false)),
      annotated_(std::move(other.annotated_)),
      status_(other.status_) {}

AccessibleNames& AccessibleNames::operator=(AccessibleNames&& other) noexcept {
    if (this != &other) {
        // Moving this object's old state into a local lets the local's destructor clear its names,
        // release its service and uninitialise COM before other's state is taken over.
        AccessibleNames gone(std::move(*this));
        services_ = std::exchange(other.services_, nullptr);
        comReady_ = std::exchange(other.comReady_, false);
        annotated_ = std::move(other.annotated_);
        status_ = other.status_;
    }
    return *this;
}

HRESULT AccessibleNames::Set(HWND control, std::wstring_view name, std::wstring_view description) {
    if (services_ == nullptr) {
        return status_;
    }
    const std::wstring nameText(name);
    // The description is touched only once the name is set. An empty description clears an earlier
    // one rather than setting empty text.
    HRESULT result = services_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME,
                                               nameText.c_str());
    if (SUCCEEDED(result)) {
        const std::wstring descriptionText(description);
        const MSAAPROPID descriptionId = PROPID_ACC_DESCRIPTION;
        result =
            description.empty()
                ? services_->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, &descriptionId, 1)
                : services_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF,
                                            PROPID_ACC_DESCRIPTION, descriptionText.c_str());
    }
    if (FAILED(result)) {
        return result;
    }
    // Each control is listed once however often it is renamed, so Clear visits it once.
    if (std::find(annotated_.begin(), annotated_.end(), control) == annotated_.end()) {
        annotated_.push_back(control);
    }
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
    return S_OK;
}

void AccessibleNames::Clear() {
    if (services_ != nullptr) {
        const MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
        for (HWND control : annotated_) {
            services_->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, properties, 2);
        }
    }
    annotated_.clear();
}

}  // namespace telikon::win32
