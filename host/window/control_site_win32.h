// The container side of one in-place active ActiveX control: client site,
// in-place site and frame, and a sink for the control's event interface.
// One control per site, created, moved and torn down by the main window.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <functional>
#include <span>
#include <string>

#include "host/window/control_settings_win32.h"

class ControlSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  // An event of the control: its dispatch id and its arguments in order.
  using EventHandler = std::function<void(DISPID, const std::string*, size_t)>;

  explicit ControlSite(HWND container);
  ~ControlSite();
  ControlSite(const ControlSite&) = delete;
  ControlSite& operator=(const ControlSite&) = delete;

  // Creates the control, hands it its stored settings, connects the sink to
  // its events (eventInterface) and activates it in place at bounds
  // (container client pixels).
  HRESULT Create(const CLSID& classId, const IID& eventInterface, const RECT& bounds,
                 std::span<const StoredSetting> settings, EventHandler onEvent);
  // Deactivates, disconnects and releases the control; safe to call twice.
  void Destroy();

  void SetBounds(const RECT& bounds);
  IDispatch* dispatch() const { return dispatch_; }
  HWND controlWindow() const;
  // Offers a key message to the active control first; true when it used it.
  bool TranslateKey(MSG* message);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IOleClientSite
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  STDMETHODIMP GetContainer(IOleContainer** container) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL) override;
  STDMETHODIMP RequestNewObjectLayout() override;
  // IOleWindow
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override;
  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) override;
  STDMETHODIMP Scroll(SIZE) override;
  STDMETHODIMP OnUIDeactivate(BOOL) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT) override;
  // IOleInPlaceUIWindow
  STDMETHODIMP GetBorder(LPRECT) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override;
  // IOleInPlaceFrame
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override;
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override;
  STDMETHODIMP RemoveMenus(HMENU) override;
  STDMETHODIMP SetStatusText(LPCOLESTR) override;
  STDMETHODIMP EnableModeless(BOOL) override;
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override;

 private:
  class EventSink;

  HWND container_;
  RECT bounds_{};
  LONG references_ = 1;  // the owner's
  IOleObject* object_ = nullptr;
  IOleInPlaceObject* inPlace_ = nullptr;
  IOleInPlaceActiveObject* activeObject_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  IConnectionPoint* eventSource_ = nullptr;
  DWORD eventCookie_ = 0;
  EventSink* sink_ = nullptr;
};
