#include "platform/screen_reader.h"

// clang-format off
#include <windows.h>
#include <uiautomationcore.h>
// clang-format on

namespace korvath::platform {

namespace {

// UI Automation's window-opened event.
constexpr int kWindowOpenedEvent = 20016;

using ClientsAreListening = BOOL(WINAPI*)();
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseAutomationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int);

// UI Automation's core, loaded from the system's folder as the toolkit loads it, on first use.
struct AutomationCore {
    ClientsAreListening clients_are_listening = nullptr;
    HostProviderFromHwnd host_provider_from_hwnd = nullptr;
    RaiseAutomationEvent raise_automation_event = nullptr;

    AutomationCore() {
        HMODULE core =
            LoadLibraryExW(L"UIAutomationCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (core == nullptr) {
            return;
        }
        clients_are_listening = reinterpret_cast<ClientsAreListening>(
            reinterpret_cast<void*>(GetProcAddress(core, "UiaClientsAreListening")));
        host_provider_from_hwnd = reinterpret_cast<HostProviderFromHwnd>(
            reinterpret_cast<void*>(GetProcAddress(core, "UiaHostProviderFromHwnd")));
        raise_automation_event = reinterpret_cast<RaiseAutomationEvent>(
            reinterpret_cast<void*>(GetProcAddress(core, "UiaRaiseAutomationEvent")));
    }

    bool ready() const {
        return clients_are_listening != nullptr && host_provider_from_hwnd != nullptr &&
               raise_automation_event != nullptr;
    }
};

} // namespace

void announce_window_opened(std::uintptr_t native_window) {
    static const AutomationCore kCore;
    if (!kCore.ready() || !kCore.clients_are_listening()) {
        return;
    }
    // The window's own provider: UI Automation joins it with the toolkit's for the same window,
    // so that the event names the box as the toolkit describes it (its title, its role).
    IRawElementProviderSimple* provider = nullptr;
    if (SUCCEEDED(
            kCore.host_provider_from_hwnd(reinterpret_cast<HWND>(native_window), &provider)) &&
        provider != nullptr) {
        kCore.raise_automation_event(provider, kWindowOpenedEvent);
        provider->Release();
    }
}

bool screen_readers_hear_activation() {
    return false;
}

} // namespace korvath::platform
