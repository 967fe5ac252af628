// A stand-in for the Shockwave Flash control, for tests only: the class id,
// the four dispatch members and the FSCommand event the host uses, the stored
// settings as a property bag or as text properties by name, and just enough
// of the OLE control interfaces to be sited, activated and painted. It plays
// the test's scenario and writes every call it gets to a trace.
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/window/test_movie_control/scenario_win32.h"

namespace {

// An in-process COM server whose movie control acts out a scripted scenario in place of a film.
// The class factory makes a control, which opens its trace and reads the scenario; the host then
// sites, initialises and activates it. Activation creates a child window and posts it a step
// message, and from then on the steps run from that window's messages: they raise events to the
// connected sinks or wait for variables the host sets through Invoke. The control, its property
// bag persistence and its connection point share one reference count, so a reference on one keeps
// all three alive.
const CLSID kMovieClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID kMovieEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DISPID kMovie = 102, kScaleMode = 120, kFSCommand = 150, kSetVariable = 151, kGetVariable = 152;
// The settings' properties; a host finds them by name only.
constexpr DISPID kWMode = 201, kQuality = 202, kQuality2 = 203, kAllowScriptAccess = 204, kScale = 205;
// Posted, not sent, so a step runs after the call that asked for it has returned to the message
// loop.
constexpr UINT kStepMessage = WM_APP + 1;
constexpr UINT_PTR kSleepTimer = 1;
constexpr wchar_t kWindowClass[] = L"ZelkTestMovie";

// Set in DllMain before the window class is registered, because both the class and the control's
// windows name it as their instance.
HMODULE module;
// Counts living controls. Together with serverLocks it decides whether the library may be
// unloaded.
LONG liveObjects = 0;
LONG serverLocks = 0;

// The size is given without a terminator, so nulls inside the text survive. An empty text returns
// early because the conversion call treats a length of 0 as an error.
std::string Ansi(const wchar_t* text, size_t size) {
  if (size == 0) return {};
  int length = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(size), out.data(), length, nullptr, nullptr);
  return out;
}

// The caller owns the result. Empty text measures as 0 and still gives an allocated, empty string.
BSTR NewBstr(const std::string& ansi) {
  int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out, length);
  return out;
}

// A variant argument as ANSI text; false when it is no text.
bool TextOf(const VARIANT& argument, std::string& text) {
  // Converts into a variant of its own, so the caller's argument stays as it was. A number passes
  // too: 12 becomes "12". On failure the output text is not touched.
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&argument), 0, VT_BSTR))) return false;
  text = Ansi(converted.bstrVal, SysStringLen(converted.bstrVal));
  VariantClear(&converted);
  return true;
}

// Numeric text passes as well, "3" giving 3. The converted variant holds a plain integer, so there
// is nothing to clear.
bool NumberOf(const VARIANT& argument, LONG& number) {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&argument), 0, VT_I4))) return false;
  number = converted.lVal;
  return true;
}

std::string Environment(const char* name) {
  char buffer[32768];
  DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  // When the buffer is too small the call returns the size it needs, which is not below the
  // buffer's size. A variable that is unset, empty or too long therefore reads as an empty string.
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// Throws when the file cannot be opened; the control's constructor catches that and writes it to
// the trace. Write sharing lets the file be read while another process still has it open for
// writing.
std::string ReadFileBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the scenario " + path);
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

// Each base brings its own IUnknown, and the single set of overrides here serves them all. The
// destructor is private: a control goes away through its last Release and cannot be deleted from
// outside.
class MovieControl final : public IDispatch,
                           public IOleObject,
                           public IOleInPlaceObject,
                           public IViewObject,
                           public IPersistStreamInit,
                           public IConnectionPointContainer {
 public:
  MovieControl() {
    InterlockedIncrement(&liveObjects);
    std::string scenario = Environment("ZELK_MOVIE_SCENARIO");
    std::string tracePath = Environment("ZELK_MOVIE_TRACE");
    // Without a trace path of its own the trace lies beside the scenario: "a.txt" gives
    // "a.txt.trace". With neither variable set there is no trace, and Trace does nothing.
    if (tracePath.empty() && !scenario.empty()) tracePath = scenario + ".trace";
    if (!tracePath.empty())
      trace_ = CreateFileA(tracePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, CREATE_ALWAYS, 0, nullptr);
    Trace("create");
    // The trace is already open here, so a scenario error can be written to it. The exception must
    // not leave the constructor, which runs inside a COM call. After an error the control still
    // works, with no steps and the default settings support.
    try {
      if (!scenario.empty()) {
        Scenario parsed = ParseScenario(ReadFileBytes(scenario));
        steps_ = std::move(parsed.steps);
        settings_ = parsed.settings;
      }
    } catch (const std::exception& error) {
      Trace(std::string("scenario error: ") + error.what());
    }
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    // IUnknown is always answered with the IDispatch base, since COM compares objects by that one
    // pointer. The property bag interface is a member object rather than a base, and is offered
    // only when the scenario's settings support includes it.
    if (iid == IID_IUnknown || iid == IID_IDispatch) *object = static_cast<IDispatch*>(this);
    else if (iid == IID_IOleObject) *object = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) *object = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IViewObject) *object = static_cast<IViewObject*>(this);
    else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) *object = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IPersistPropertyBag && OffersPropertyBag()) *object = static_cast<IPersistPropertyBag*>(&bag_);
    else if (iid == IID_IConnectionPointContainer) *object = static_cast<IConnectionPointContainer*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the members are gone once the object has deleted
    // itself.
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: the members of the real control that the host uses, no more.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Looks at every name even after one is unknown, so the known ones still get their ids. Names
  // match in any case. The event and anything else outside the two tables is unknown here.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const std::pair<const wchar_t*, DISPID> kNames[] = {
        {L"Movie", kMovie}, {L"ScaleMode", kScaleMode}, {L"SetVariable", kSetVariable}, {L"GetVariable", kGetVariable}};
    static const std::pair<const wchar_t*, DISPID> kSettingNames[] = {
        {L"WMode", kWMode}, {L"Quality", kQuality}, {L"Quality2", kQuality2},
        {L"AllowScriptAccess", kAllowScriptAccess}, {L"Scale", kScale}};
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (const auto& [name, id] : kNames)
        if (lstrcmpiW(names[i], name) == 0) ids[i] = id;
      // With no settings support the setting names stay unknown to the host, and Invoke refuses
      // their ids too.
      if (settings_ != SettingsSupport::kNeither)
        for (const auto& [name, id] : kSettingNames)
          if (lstrcmpiW(names[i], name) == 0) ids[i] = id;
      if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }
  // Each member checks the kind of access, then the argument count, then the types, and acts only
  // after that. A refused call therefore changes nothing and leaves no line in the trace.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (parameters == nullptr) return E_INVALIDARG;
    const UINT count = parameters->cArgs;
    const VARIANT* arguments = parameters->rgvarg;  // last first
    std::string first, second;
    switch (id) {
      case kMovie:
        if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        if (!TextOf(arguments[0], first)) return DISP_E_TYPEMISMATCH;
        moviePath_ = first;
        Trace("movie " + Escape(first));
        Repaint();
        return S_OK;
      case kScaleMode: {
        if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        LONG number = 0;
        if (!NumberOf(arguments[0], number)) return DISP_E_TYPEMISMATCH;
        Trace("scale " + std::to_string(number));
        return S_OK;
      }
      case kQuality: {
        // A number on the dispatch interface, as on the real control.
        if (settings_ == SettingsSupport::kNeither) return DISP_E_MEMBERNOTFOUND;
        if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        LONG number = 0;
        if (!NumberOf(arguments[0], number)) return DISP_E_TYPEMISMATCH;
        Trace("put Quality=" + std::to_string(number));
        return S_OK;
      }
      case kWMode:
      case kQuality2:
      case kAllowScriptAccess:
      case kScale: {
        if (settings_ == SettingsSupport::kNeither) return DISP_E_MEMBERNOTFOUND;
        if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        if (!TextOf(arguments[0], first)) return DISP_E_TYPEMISMATCH;
        const char* name = id == kWMode ? "WMode" : id == kQuality2 ? "Quality2" : id == kScale ? "Scale"
                                                                                             : "AllowScriptAccess";
        Trace(std::string("put ") + name + "=" + Escape(first));
        return S_OK;
      }
      case kSetVariable:
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (count != 2) return DISP_E_BADPARAMCOUNT;
        // Arguments arrive last first: for SetVariable("command", "play") the name "command" is in
        // arguments[1] and the value "play" in arguments[0].
        if (!TextOf(arguments[1], first) || !TextOf(arguments[0], second)) return DISP_E_TYPEMISMATCH;
        SetVariable(first, second);
        return S_OK;
      case kGetVariable:
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        if (!TextOf(arguments[0], first)) return DISP_E_TYPEMISMATCH;
        Trace("get " + Escape(first));
        // The host may pass no result; the trace line is written either way. A variable that was
        // never set reads as empty text, not as an error. The returned string belongs to the
        // caller.
        if (result != nullptr) {
          VariantInit(result);
          result->vt = VT_BSTR;
          auto found = variables_.find(first);
          result->bstrVal = NewBstr(found != variables_.end() ? found->second : std::string());
        }
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    if (site_ != nullptr) site_->Release();
    site_ = site;
    if (site_ != nullptr) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    *site = site_;
    if (site_ != nullptr) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  // Closing takes the control out of its window but does not destroy it; it lives on until its
  // last reference goes, and keeps its client site.
  STDMETHODIMP Close(DWORD) override {
    Trace("close");
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT bounds) override {
    switch (verb) {
      case OLEIVERB_INPLACEACTIVATE:
      case OLEIVERB_UIACTIVATE:
      case OLEIVERB_SHOW:
      case OLEIVERB_PRIMARY:
        // A site passed with the verb wins; otherwise the one from SetClientSite is used. With
        // neither, Activate refuses.
        return Activate(site != nullptr ? site : site_, parent, bounds);
      case OLEIVERB_HIDE:
        if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
        return S_OK;
      default:
        // This is a success code, so a host testing with FAILED does not take an unknown verb for
        // an error.
        return OLEOBJ_S_INVALIDVERB;
    }
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kMovieClass;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetExtent(DWORD, SIZEL* size) override {
    extent_ = *size;
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD, SIZEL* size) override {
    *size = extent_;
    return S_OK;
  }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // These flags ask the host to set the client site before it initialises the control, and to
  // activate the control whenever it is visible.
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
              OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Does nothing when the control is not active, so Close and the destructor can both call it. The
  // reference given back at the end is the one Activate took on the site.
  STDMETHODIMP InPlaceDeactivate() override {
    if (inPlaceSite_ == nullptr) return S_OK;
    if (window_ != nullptr) {
      DestroyWindow(window_);
      window_ = nullptr;
    }
    // The member is cleared before the site is told, so a call back into this method from the
    // notification returns at the first check instead of releasing the site twice.
    IOleInPlaceSite* site = inPlaceSite_;
    inPlaceSite_ = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    // Traced before the window check, so a placement sent before activation shows as well. A
    // rectangle from 7,7 to 67,32 is written as "place 7,7 60x25".
    Trace("place " + std::to_string(position->left) + "," + std::to_string(position->top) + " " +
          std::to_string(position->right - position->left) + "x" + std::to_string(position->bottom - position->top));
    if (window_ != nullptr)
      MoveWindow(window_, position->left, position->top, position->right - position->left,
                 position->bottom - position->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IViewObject: the same picture as the window's.
  STDMETHODIMP Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                    ULONG_PTR) override {
    if (bounds == nullptr) return E_INVALIDARG;
    RECT area{bounds->left, bounds->top, bounds->right, bounds->bottom};
    PaintOn(dc, area);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  // Accepted so that a host can go on, but the sink is not kept and gets no view notifications.
  STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
  STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink** sink) override {
    if (sink != nullptr) *sink = nullptr;
    return S_OK;
  }

  // IPersistStreamInit: a stream holds nothing, but the control notes how it
  // was initialised; only the first initialisation is allowed.
  STDMETHODIMP GetClassID(CLSID* id) override {
    *id = kMovieClass;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return Initialise("load stream"); }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return S_OK; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    size->QuadPart = 0;
    return S_OK;
  }
  STDMETHODIMP InitNew() override { return Initialise("init new"); }

  // IConnectionPointContainer and its one connection point, the events.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (iid != kMovieEvents) {
      *point = nullptr;
      return CONNECT_E_NOCONNECTION;
    }
    *point = &events_;
    // The point is a member of the control, so the reference handed out is one on the control, and
    // releasing the point gives it back.
    AddRef();
    return S_OK;
  }

 private:
  // The property-bag persistence; its count is the control's. It reads the
  // names the real control reads from a page's parameters, some as text and
  // some in the types they have, and traces those the bag holds.
  class BagPersistence final : public IPersistPropertyBag {
   public:
    // The owner is held without counting it. This object is a member of the owner and cannot
    // outlive it, while a counted reference would keep the control alive for good.
    explicit BagPersistence(MovieControl& owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return owner_.QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }
    STDMETHODIMP GetClassID(CLSID* id) override {
      *id = kMovieClass;
      return S_OK;
    }
    STDMETHODIMP InitNew() override { return owner_.Initialise("init new bag"); }
    STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* errors) override {
      // Refused before Initialise is reached, so the control still counts as uninitialised and the
      // host can fall back to another way of initialising it.
      if (owner_.settings_ == SettingsSupport::kFailingBag) {
        owner_.Trace("load bag refused");
        return E_FAIL;
      }
      HRESULT result = owner_.Initialise("load bag");
      if (FAILED(result)) return result;
      static const std::pair<const wchar_t*, VARTYPE> kReads[] = {
          {L"Movie", VT_BSTR}, {L"WMode", VT_BSTR}, {L"Quality", VT_BSTR}, {L"AllowScriptAccess", VT_EMPTY},
          {L"Scale", VT_BSTR}, {L"ScaleMode", VT_I4}, {L"BGColor", VT_BSTR}, {L"FlashVars", VT_BSTR}};
      // A setting the bag does not hold is passed over and leaves no trace line. ScaleMode is
      // asked for as a number and turned into text for the trace; AllowScriptAccess leaves the
      // choice of type to the bag.
      for (const auto& [name, type] : kReads) {
        VARIANT value;
        VariantInit(&value);
        value.vt = type;
        std::string text;
        if (SUCCEEDED(bag->Read(name, &value, errors)) && TextOf(value, text))
          owner_.Trace("bag " + Ansi(name, lstrlenW(name)) + "=" + Escape(text));
        VariantClear(&value);
      }
      return S_OK;
    }
    STDMETHODIMP Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

   private:
    MovieControl& owner_;
  };

  // The one connection point, the FSCommand event's; its count is the control's.
  class EventSource final : public IConnectionPoint {
   public:
    explicit EventSource(MovieControl& owner) : owner_(owner) {}
    // Unlike the bag persistence this does not pass queries on to the control: a connection point
    // is an object of its own, and leads back through GetConnectionPointContainer.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
      if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
      }
      *object = nullptr;
      return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
      *iid = kMovieEvents;
      return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
      *container = static_cast<IConnectionPointContainer*>(&owner_);
      owner_.AddRef();
      return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
      IDispatch* events = nullptr;
      // Asks for the event interface itself, not for plain IDispatch, so a sink for other events
      // is turned away. The reference this query takes is the one the list keeps until Unadvise or
      // destruction.
      if (sink == nullptr || FAILED(sink->QueryInterface(kMovieEvents, reinterpret_cast<void**>(&events))))
        return CONNECT_E_CANNOTCONNECT;
      // The cookie is the position in the list plus one: the first sink gets 1, and 0 never stands
      // for a connection.
      owner_.sinks_.push_back(events);
      *cookie = static_cast<DWORD>(owner_.sinks_.size());
      owner_.Trace("advise");
      return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
      std::vector<IDispatch*>& sinks = owner_.sinks_;
      if (cookie == 0 || cookie > sinks.size() || sinks[cookie - 1] == nullptr) return CONNECT_E_NOCONNECTION;
      sinks[cookie - 1]->Release();
      // The slot is emptied, not erased, so other cookies stay valid: after cookie 1 is gone,
      // cookie 2 still means the second slot. New sinks are appended, so an old cookie is not
      // given out again.
      sinks[cookie - 1] = nullptr;
      owner_.Trace("unadvise");
      return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

   private:
    MovieControl& owner_;
  };

  // Deactivation comes first because it still needs the in-place site, and the trace is closed
  // last so that "destroy" can be written.
  ~MovieControl() {
    InPlaceDeactivate();
    for (IDispatch* sink : sinks_)
      if (sink != nullptr) sink->Release();
    if (site_ != nullptr) site_->Release();
    Trace("destroy");
    if (trace_ != INVALID_HANDLE_VALUE) CloseHandle(trace_);
    InterlockedDecrement(&liveObjects);
  }

  bool OffersPropertyBag() const {
    return settings_ == SettingsSupport::kPropertyBag || settings_ == SettingsSupport::kFailingBag;
  }

  // Stream, new and bag initialisation all come through here and share one flag. Whichever is
  // first wins; a later one is traced as such and fails without changing anything.
  HRESULT Initialise(const std::string& how) {
    if (initialised_) {
      Trace(how + " after initialisation");
      return E_UNEXPECTED;
    }
    initialised_ = true;
    Trace(how);
    return S_OK;
  }

  // Each line goes straight to the file in one write with no buffer in the program, so a test can
  // follow the trace while the control is running.
  void Trace(const std::string& line) {
    if (trace_ == INVALID_HANDLE_VALUE) return;
    std::string bytes = line + "\n";
    DWORD written = 0;
    WriteFile(trace_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  void SetVariable(const std::string& name, const std::string& value) {
    Trace("set " + Escape(name) + "=" + Escape(value));
    variables_[name] = value;
    // Counts every set of a name and value pair, even when no step waits for it yet, so a wait
    // reached later is still met. Setting "command" to "play" twice satisfies two waits for it.
    ++setCounts_[name + "=" + value];
    if (name == "command") lastCommand_ = value;
    Repaint();
    // The step is posted, so the host's SetVariable call returns before the scenario goes on. When
    // no step is waiting, no message is needed.
    if (waiting_ && window_ != nullptr) PostMessageW(window_, kStepMessage, 0, 0);
  }

  HRESULT Activate(IOleClientSite* site, HWND parentHint, LPCRECT bounds) {
    // A second activation succeeds and leaves the window and its place alone.
    if (window_ != nullptr) return S_OK;
    if (site == nullptr) return E_INVALIDARG;
    IOleInPlaceSite* inPlace = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) return E_NOINTERFACE;
    // A site says no with S_FALSE, which FAILED would let through, so the answer is compared with
    // S_OK.
    if (inPlace->CanInPlaceActivate() != S_OK) {
      inPlace->Release();
      return E_FAIL;
    }
    inPlace->OnInPlaceActivate();
    HWND parent = parentHint;
    inPlace->GetWindow(&parent);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    // Without bounds the control starts at 100 by 100; the site may replace the position in
    // GetWindowContext. The frame and document windows that come with it are not used, so they are
    // released at once.
    RECT position = bounds != nullptr ? *bounds : RECT{0, 0, 100, 100};
    RECT clip = position;
    OLEINPLACEFRAMEINFO frameInfo{};
    frameInfo.cb = sizeof frameInfo;
    if (SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &position, &clip, &frameInfo))) {
      if (frame != nullptr) frame->Release();
      if (document != nullptr) document->Release();
    }
    // Stored before the window is created, so that a failure below can go through
    // InPlaceDeactivate, which tells the site and gives up the reference taken by the query above.
    inPlaceSite_ = inPlace;
    window_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP,
                              position.left, position.top, position.right - position.left,
                              position.bottom - position.top, parent, nullptr, module, this);
    if (window_ == nullptr) {
      InPlaceDeactivate();
      return E_FAIL;
    }
    Trace("activate " + std::to_string(position.left) + "," + std::to_string(position.top) + " " +
          std::to_string(position.right - position.left) + "x" + std::to_string(position.bottom - position.top));
    // The first step waits in the queue, so the host gets its activation call back before any
    // event is raised.
    PostMessageW(window_, kStepMessage, 0, 0);
    return S_OK;
  }

  // Runs steps until one has to wait: a command goes out and the next step
  // follows through the message queue once the host's handler has returned.
  void Advance() {
    // A host's handler may run a message loop, and a step message or timer arriving then must not
    // start the next step inside the event. The message posted after the event picks the scenario
    // up again.
    if (raising_) return;
    waiting_ = false;
    while (next_ < steps_.size()) {
      const ScenarioStep& step = steps_[next_];
      switch (step.kind) {
        case ScenarioStep::Kind::kVariable:
          // The scenario's own variables are neither traced nor counted, so they can be read back
          // by the host but do not satisfy a wait.
          variables_[step.name] = step.value;
          ++next_;
          break;
        case ScenarioStep::Kind::kWait: {
          // A met wait uses up one set: a count of 2 for "command=play" drops to 1, and the next
          // wait for it passes too. An unmet one stays the current step and is tried again when a
          // variable is set.
          auto found = setCounts_.find(step.name + "=" + step.value);
          if (found == setCounts_.end() || found->second == 0) {
            waiting_ = true;
            return;
          }
          --found->second;
          ++next_;
          break;
        }
        case ScenarioStep::Kind::kSleep:
          // The step is passed before the timer starts, so the timer message goes on with the one
          // after it. The leading "0" lets an empty value mean 0 instead of throwing; "250" is
          // read as "0250", which is still 250.
          ++next_;
          SetTimer(window_, kSleepTimer, static_cast<UINT>(std::stoul("0" + step.value)), nullptr);
          return;
        case ScenarioStep::Kind::kCommand:
          // Moved on before the event goes out, so that a later step message cannot raise the same
          // command again.
          ++next_;
          Raise(step.name, step.value);
          if (window_ != nullptr) PostMessageW(window_, kStepMessage, 0, 0);
          return;
      }
    }
    // Step messages can still arrive after the last step; the flag keeps the closing line to one
    // per control.
    if (!finished_) {
      finished_ = true;
      Trace("end of scenario");
    }
  }

  // Sends one command to the sinks and returns when their handlers have. What the host does
  // meanwhile is traced between the "raise" and "returned" lines, which is how a test can tell
  // calls made inside the handler from later ones.
  void Raise(const std::string& command, const std::string& argument) {
    Trace("raise " + Escape(command) + "|" + Escape(argument));
    lastRaised_ = command;
    Repaint();
    AddRef();  // the host may let go of the control while handling the event
    raising_ = true;
    // The loop runs over a copy because a handler may connect a sink and so move the list's
    // storage. A sink added that way gets the next event, not this one.
    std::vector<IDispatch*> sinks = sinks_;
    for (IDispatch* sink : sinks) {
      if (sink == nullptr) continue;
      sink->AddRef();
      VARIANT arguments[2];
      // Last first again: the argument goes in slot 0 and the command in slot 1. The strings stay
      // the control's own and are cleared after each call, so every sink gets fresh ones.
      arguments[0].vt = VT_BSTR;
      arguments[0].bstrVal = NewBstr(argument);
      arguments[1].vt = VT_BSTR;
      arguments[1].bstrVal = NewBstr(command);
      DISPPARAMS parameters{arguments, nullptr, 2, 0};
      sink->Invoke(kFSCommand, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
      VariantClear(&arguments[0]);
      VariantClear(&arguments[1]);
      sink->Release();
    }
    raising_ = false;
    Trace("returned " + Escape(command));
    Release();
  }

  // Marks the window for painting and returns; the drawing follows with WM_PAINT. Before
  // activation there is nothing to mark.
  void Repaint() {
    if (window_ != nullptr) InvalidateRect(window_, nullptr, TRUE);
  }

  // Serves both the window's WM_PAINT and the host's Draw, so it fills the whole area and relies
  // on nothing drawn before.
  void PaintOn(HDC dc, const RECT& area) {
    HBRUSH background = CreateSolidBrush(RGB(24, 64, 112));
    FillRect(dc, &area, background);
    DeleteObject(background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    std::string text = "Test movie control\nmovie: " + moviePath_ + "\nlast command: " + lastCommand_ +
                       "\nlast raised: " + lastRaised_;
    RECT inner{area.left + 8, area.top + 8, area.right - 8, area.bottom - 8};
    // DT_NOPREFIX keeps an ampersand in a path or command as it is instead of underlining the next
    // letter.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The control passed itself to CreateWindowExW, and this message is where the pointer is
    // stored with the window. A message that comes earlier finds no pointer and gets the default
    // handling.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MovieControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case kStepMessage:
        self->Advance();
        return 0;
      case WM_TIMER:
        if (wParam == kSleepTimer) {
          // A window timer keeps firing until it is killed, and one sleep must move the scenario
          // on once.
          KillTimer(window, kSleepTimer);
          self->Advance();
        }
        return 0;
      case WM_ERASEBKGND:
        // Claims the background is erased, since PaintOn fills the client area anyway; erasing
        // first would only add flicker.
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        self->PaintOn(dc, client);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_NCDESTROY:
        // Cuts the link to the control, so that a message after this one cannot reach an object
        // that may be gone.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

 public:
  static void RegisterWindowClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
  }

 private:
  LONG references_ = 1;
  HANDLE trace_ = INVALID_HANDLE_VALUE;
  std::vector<ScenarioStep> steps_;
  // What a control without a readable scenario offers: the property bag, and the settings by name
  // as well.
  SettingsSupport settings_ = SettingsSupport::kPropertyBag;
  bool initialised_ = false;
  size_t next_ = 0;
  bool waiting_ = false;
  bool raising_ = false;
  bool finished_ = false;
  std::map<std::string, std::string> variables_;
  // Keyed by "name=value"; holds the sets that no wait step has used up yet.
  std::map<std::string, int> setCounts_;
  std::string moviePath_;
  std::string lastCommand_;
  std::string lastRaised_;
  IOleClientSite* site_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  HWND window_ = nullptr;
  SIZEL extent_{};
  // Each entry holds a reference, or is null after its Unadvise; code that walks the list has to
  // skip the nulls.
  std::vector<IDispatch*> sinks_;
  EventSource events_{*this};
  BagPersistence bag_{*this};
};

// One static factory serves every request and is never freed, so its reference counts are fixed
// numbers. A host that wants the library kept loaded has to use LockServer, as references on the
// factory are not counted.
class ClassFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // A new control starts with one reference. The query adds the caller's, and the Release drops
    // the first: on success the caller holds the only one, and on a refused interface the control
    // is deleted here.
    auto* control = new MovieControl();
    HRESULT result = control->QueryInterface(iid, object);
    control->Release();
    return result;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) InterlockedIncrement(&serverLocks);
    else InterlockedDecrement(&serverLocks);
    return S_OK;
  }
};

ClassFactory factory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Has to come before RegisterWindowClass, which puts this handle into the window class.
    module = instance;
    DisableThreadLibraryCalls(instance);
    MovieControl::RegisterWindowClass();
  }
  return TRUE;
}

// Knows the one class id and refuses others with the pointer cleared. The factory itself then
// decides whether it has the asked interface.
extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
  if (classId != kMovieClass) {
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return factory.QueryInterface(iid, object);
}

extern "C" HRESULT __stdcall DllCanUnloadNow() {
  // Both counts must be zero: a living control still needs this code for its window and methods,
  // and a lock holds the library even with no control left.
  return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}
