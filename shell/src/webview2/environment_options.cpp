/*
 * Implements the COM objects that describe an environment to WebView2: one options object and a
 * registration for each of the program's schemes. make_environment_options hands out the options
 * object, which can be queried for the interface that lists the schemes and creates the
 * registrations when asked for them. Both classes take their interface lookup and reference
 * counting from one base. Their values are fixed at construction, so the setters answer E_NOTIMPL.
 */
#include "webview2/environment_options.hpp"

#include <atomic>
#include <utility>

#include "shell/win32/utf16.hpp"

namespace shell::webview2 {
namespace {

// A text the runtime frees with CoTaskMemFree.
HRESULT give_text(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // The extra character is the terminating null, which the copy below includes: a three-letter
  // text takes (3 + 1) * 2 = 8 bytes with the two-byte wchar_t of Windows.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

HRESULT give_flag(bool value, BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value ? TRUE : FALSE;
  return S_OK;
}

// IUnknown for an object answering the interfaces `iids` name (and IUnknown).
template <class Self, class First>
class Unknown {
 protected:
  // The pointers in `interfaces` must already be cast to their own interface: an object with
  // several COM bases has a different address for each, and a `void*` can no longer be adjusted.
  HRESULT query(Self* self, REFIID iid, void** object,
                std::initializer_list<std::pair<const IID*, void*>> interfaces) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // IUnknown is answered through `First` whichever interface was asked, since COM compares
    // objects by this pointer and it must stay the same for the object's whole life.
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<First*>(self);
    } else {
      for (const auto& [known, pointer] : interfaces)
        if (IsEqualIID(iid, *known)) *object = pointer;
    }
    if (*object == nullptr) return E_NOINTERFACE;
    // The pointer handed out carries a reference of its own, which the caller must release.
    self->AddRef();
    return S_OK;
  }
  ULONG add_reference() { return ++references_; }
  ULONG release(Self* self) {
    // The count is kept in a local because `references_` is gone once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete self;
    return left;
  }

 private:
  // Starts at one: the creator owns the first reference and must hand it on or release it, without
  // adding another.
  std::atomic<ULONG> references_{1};
};

class SchemeRegistration final
    : public ICoreWebView2CustomSchemeRegistration,
      Unknown<SchemeRegistration, ICoreWebView2CustomSchemeRegistration> {
 public:
  explicit SchemeRegistration(std::wstring name) : name_(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return query(this, iid, object,
                 {{&IID_ICoreWebView2CustomSchemeRegistration,
                   static_cast<ICoreWebView2CustomSchemeRegistration*>(this)}});
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_reference(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(this); }

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return give_text(name_, name); }
  // Its pages are secure contexts, as pages of an https origin are.
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    return give_flag(true, value);
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  // No other origin may request its pages.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  // <scheme>://localhost/...: an origin of its own, as on Linux.
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    return give_flag(true, value);
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }

 private:
  // Private, with the base as a friend, so that the object can only be created with `new` and ends
  // through its last Release.
  ~SchemeRegistration() = default;
  friend class Unknown<SchemeRegistration, ICoreWebView2CustomSchemeRegistration>;
  const std::wstring name_;
};

// Both interfaces derive from IUnknown; the single QueryInterface, AddRef and Release below
// override the methods of both, so there is one count however the object is reached.
class Options final : public ICoreWebView2EnvironmentOptions,
                      public ICoreWebView2EnvironmentOptions4,
                      Unknown<Options, ICoreWebView2EnvironmentOptions> {
 public:
  explicit Options(std::vector<std::string> schemes) {
    for (const std::string& scheme : schemes) schemes_.push_back(win32::to_utf16(scheme));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return query(this, iid, object,
                 {{&IID_ICoreWebView2EnvironmentOptions,
                   static_cast<ICoreWebView2EnvironmentOptions*>(this)},
                  {&IID_ICoreWebView2EnvironmentOptions4,
                   static_cast<ICoreWebView2EnvironmentOptions4*>(this)}});
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_reference(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(this); }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return give_text(L"", value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give_text(L"", value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return give_text(SHELL_WEBVIEW2_TARGET_VERSION, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    return give_flag(false, value);
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    // Both outputs are cleared before anything can fail, so a caller that meets E_OUTOFMEMORY sees
    // no registrations and not a stale pointer. With no schemes the answer is a success with a
    // null array.
    if (count == nullptr || registrations == nullptr) return E_POINTER;
    *count = 0;
    *registrations = nullptr;
    if (schemes_.empty()) return S_OK;
    // The array itself comes from CoTaskMemAlloc because the caller frees it with CoTaskMemFree.
    // It holds one pointer for each scheme: two schemes take 16 bytes in a 64-bit process.
    auto** array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (array == nullptr) return E_OUTOFMEMORY;
    // Each registration starts with one reference, which passes to the caller with the array. This
    // object keeps no pointer to them, and another call makes new ones.
    for (std::size_t i = 0; i < schemes_.size(); ++i)
      array[i] = new SchemeRegistration(schemes_[i]);
    *count = static_cast<UINT32>(schemes_.size());
    *registrations = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  ~Options() = default;
  friend class Unknown<Options, ICoreWebView2EnvironmentOptions>;
  std::vector<std::wstring> schemes_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::vector<std::string> own_schemes) {
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  // Attach takes over the reference the new object starts with. Assigning the raw pointer would
  // add a second one, and the object would never be deleted.
  options.Attach(
      static_cast<ICoreWebView2EnvironmentOptions*>(new Options(std::move(own_schemes))));
  return options;
}

}  // namespace shell::webview2
