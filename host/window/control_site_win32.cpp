// Hosting one ActiveX control in place: the control asks its site for the
// window and rectangles, the site answers from the main window; events come
// in through a dispatch sink advised on the control's connection point.
#include "host/window/control_site_win32.h"

#include <ocidl.h>

#include <vector>

#include "host/window/ansi_text_win32.h"

// Hosts one control from Create until Destroy. Create makes the object, gives it this site and its
// settings, advises the sink and asks for in-place activation; meanwhile the control calls back
// into the site, which hands out container_ and bounds_ and collects inPlace_ and activeObject_.
// Events come the other way: the control calls the sink's Invoke, which turns the arguments into
// strings and passes them to the handler. Destroy undoes all this and leaves null pointers, at
// which SetBounds, controlWindow and TranslateKey do nothing.
class ControlSite::EventSink final : public IDispatch {
 public:
  EventSink(const IID& eventInterface, EventHandler onEvent)
      : eventInterface_(eventInterface), onEvent_(std::move(onEvent)) {}

  // Cuts off the owner even if the control still holds a reference to the sink; later events
  // return S_OK and go nowhere.
  void Disconnect() { onEvent_ = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    // A connection point commonly asks its sink for the event interface itself, so that id must
    // succeed as well; events arrive through IDispatch either way.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == eventInterface_) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&references_);
    // The count is kept in a local because the member is gone after the delete.
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (!onEvent_ || parameters == nullptr) return S_OK;
    // Arguments arrive last first.
    std::vector<std::string> arguments;
    // With two arguments the loop visits rgvarg[1] and then rgvarg[0], so the first one written
    // ends up in arguments[0].
    for (UINT i = parameters->cArgs; i-- > 0;) {
      VARIANT text;
      VariantInit(&text);
      // Converts into a separate VARIANT, leaving the control's argument untouched. One that has
      // no text form becomes an empty string, so the count and the positions of the others stay
      // right.
      if (SUCCEEDED(VariantChangeType(&text, &parameters->rgvarg[i], 0, VT_BSTR)))
        arguments.push_back(AnsiFromBstr(text.bstrVal));
      else
        arguments.emplace_back();
      VariantClear(&text);
    }
    // The handler may tear the site down (the movie's "Quit"); keep a copy.
    EventHandler handler = onEvent_;
    handler(id, arguments.data(), arguments.size());
    return S_OK;
  }

 private:
  virtual ~EventSink() = default;
  IID eventInterface_;
  EventHandler onEvent_;
  // Starts at one for the reference ControlSite gets from new and gives up in Destroy.
  LONG references_ = 1;
};

ControlSite::ControlSite(HWND container) : container_(container) {}

ControlSite::~ControlSite() { Destroy(); }

HRESULT ControlSite::Create(const CLSID& classId, const IID& eventInterface, const RECT& bounds,
                            std::span<const StoredSetting> settings, EventHandler onEvent) {
  // Stored first because GetWindowContext hands these bounds to the control during activation.
  bounds_ = bounds;
  HRESULT result = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&object_));
  if (FAILED(result)) return result;
  // The control reads its settings knowing its site, and before it plays
  // anything: script access decides whether a movie may call the host.
  object_->SetClientSite(this);
  InitialiseControl(object_, settings);
  result = object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
  if (FAILED(result)) {
    Destroy();
    return result;
  }

  IConnectionPointContainer* points = nullptr;
  // Events are optional: without a matching connection point Create still goes on to activate the
  // control.
  if (SUCCEEDED(object_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
    if (SUCCEEDED(points->FindConnectionPoint(eventInterface, &eventSource_))) {
      sink_ = new EventSink(eventInterface, std::move(onEvent));
      // When Advise fails there is no cookie to give back. The null eventSource_ makes Destroy
      // skip Unadvise, while the sink is still released there.
      if (FAILED(eventSource_->Advise(sink_, &eventCookie_))) {
        eventSource_->Release();
        eventSource_ = nullptr;
      }
    }
    points->Release();
  }

  // The control calls CanInPlaceActivate, OnInPlaceActivate and GetWindowContext from inside this
  // call, so object_ and bounds_ must be set by now.
  result = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, container_, &bounds_);
  if (FAILED(result)) {
    Destroy();
    return result;
  }
  return S_OK;
}

// Events are cut first so that no handler runs during the teardown; the object itself goes last.
// Each pointer becomes null once released, which is what makes a second call harmless.
void ControlSite::Destroy() {
  if (sink_ != nullptr) {
    sink_->Disconnect();
    if (eventSource_ != nullptr) eventSource_->Unadvise(eventCookie_);
    sink_->Release();
    sink_ = nullptr;
  }
  if (eventSource_ != nullptr) {
    eventSource_->Release();
    eventSource_ = nullptr;
  }
  if (inPlace_ != nullptr) {
    inPlace_->InPlaceDeactivate();
    // Deactivation normally makes the control call OnInPlaceDeactivate, which already releases
    // this pointer and clears it. Without the second test it would be released twice.
    if (inPlace_ != nullptr) inPlace_->Release();
    inPlace_ = nullptr;
  }
  if (activeObject_ != nullptr) {
    activeObject_->Release();
    activeObject_ = nullptr;
  }
  if (dispatch_ != nullptr) {
    dispatch_->Release();
    dispatch_ = nullptr;
  }
  if (object_ != nullptr) {
    object_->Close(OLECLOSE_NOSAVE);
    // Makes the control let go of the site, whose lifetime does not follow its reference count.
    object_->SetClientSite(nullptr);
    object_->Release();
    object_ = nullptr;
  }
}

void ControlSite::SetBounds(const RECT& bounds) {
  // Kept even while the control is inactive, since GetWindowContext and OnPosRectChange read it
  // later.
  bounds_ = bounds;
  if (inPlace_ != nullptr) inPlace_->SetObjectRects(&bounds_, &bounds_);
}

// Stays null while no in-place object is known, so callers must test the result.
HWND ControlSite::controlWindow() const {
  HWND window = nullptr;
  if (inPlace_ != nullptr) inPlace_->GetWindow(&window);
  return window;
}

bool ControlSite::TranslateKey(MSG* message) {
  return activeObject_ != nullptr && activeObject_->TranslateAccelerator(message) == S_OK;
}

// IUnknown is inherited along three paths. It is answered through IOleClientSite each time,
// because COM compares objects by that one pointer.
STDMETHODIMP ControlSite::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
    *object = static_cast<IOleInPlaceFrame*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// The site lives as long as the main window; the count only keeps COM honest.
STDMETHODIMP_(ULONG) ControlSite::AddRef() { return InterlockedIncrement(&references_); }
STDMETHODIMP_(ULONG) ControlSite::Release() { return InterlockedDecrement(&references_); }

STDMETHODIMP ControlSite::SaveObject() { return S_OK; }
STDMETHODIMP ControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  *moniker = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP ControlSite::GetContainer(IOleContainer** container) {
  *container = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP ControlSite::ShowObject() { return S_OK; }
STDMETHODIMP ControlSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP ControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

STDMETHODIMP ControlSite::GetWindow(HWND* window) {
  *window = container_;
  return S_OK;
}
STDMETHODIMP ControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP ControlSite::CanInPlaceActivate() { return S_OK; }
STDMETHODIMP ControlSite::OnInPlaceActivate() {
  // The null test keeps a repeated notification from overwriting a pointer that still holds a
  // reference.
  if (inPlace_ == nullptr && object_ != nullptr)
    object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace_));
  return S_OK;
}
STDMETHODIMP ControlSite::OnUIActivate() { return S_OK; }
STDMETHODIMP ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) {
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame pointer handed out is the caller's to release, so it needs its own reference.
  AddRef();
  *document = nullptr;
  *position = bounds_;
  *clip = bounds_;
  frameInfo->fMDIApp = FALSE;
  frameInfo->hwndFrame = container_;
  frameInfo->haccel = nullptr;
  frameInfo->cAccelEntries = 0;
  return S_OK;
}
STDMETHODIMP ControlSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP ControlSite::OnUIDeactivate(BOOL) { return S_OK; }
// Also covers a control that deactivates on its own: SetBounds then finds null and leaves it
// alone.
STDMETHODIMP ControlSite::OnInPlaceDeactivate() {
  if (inPlace_ != nullptr) {
    inPlace_->Release();
    inPlace_ = nullptr;
  }
  return S_OK;
}
STDMETHODIMP ControlSite::DiscardUndoState() { return S_OK; }
STDMETHODIMP ControlSite::DeactivateAndUndo() { return S_OK; }
// The window's layout rule decides the control's size, not the control.
STDMETHODIMP ControlSite::OnPosRectChange(LPCRECT) {
  // Answers the control's request with the stored rectangle instead of the requested one.
  if (inPlace_ != nullptr) inPlace_->SetObjectRects(&bounds_, &bounds_);
  return S_OK;
}

STDMETHODIMP ControlSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP ControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP ControlSite::SetBorderSpace(LPCBORDERWIDTHS) { return S_OK; }
// The control passes itself when it becomes active and null when it stops; TranslateKey offers it
// keys only in between.
STDMETHODIMP ControlSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
  if (activeObject_ != nullptr) activeObject_->Release();
  activeObject_ = object;
  if (activeObject_ != nullptr) activeObject_->AddRef();
  return S_OK;
}

// The menu and status calls report success and change nothing, so activation proceeds and the
// window keeps its own menu.
STDMETHODIMP ControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }
STDMETHODIMP ControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP ControlSite::RemoveMenus(HMENU) { return S_OK; }
STDMETHODIMP ControlSite::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP ControlSite::EnableModeless(BOOL) { return S_OK; }
STDMETHODIMP ControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }
