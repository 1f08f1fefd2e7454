// DXGI's adapters, through dxgi.dll loaded for the question (the program does not link it).
#include "platform/Graphics.h"

#include <dxgi.h>
#include <windows.h>

namespace kelvarin::platform {

bool has_hardware_graphics_device() {
  HMODULE dxgi = ::LoadLibraryExW(L"dxgi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!dxgi) return false;
  using CreateFactory = HRESULT(WINAPI*)(REFIID, void**);
  auto create = reinterpret_cast<CreateFactory>(reinterpret_cast<void*>(::GetProcAddress(dxgi, "CreateDXGIFactory1")));
  bool hardware = false;
  IDXGIFactory1* factory = nullptr;
  if (create && SUCCEEDED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) {
    IDXGIAdapter1* adapter = nullptr;
    for (UINT i = 0; !hardware && factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
      DXGI_ADAPTER_DESC1 desc{};
      // The Basic Render Driver is vendor 0x1414, device 0x8c.
      if (SUCCEEDED(adapter->GetDesc1(&desc)))
        hardware = !(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) && !(desc.VendorId == 0x1414 && desc.DeviceId == 0x8c);
      adapter->Release();
    }
    factory->Release();
  }
  ::FreeLibrary(dxgi);
  return hardware;
}

bool windows_draw_with_opengl() { return false; }

}  // namespace kelvarin::platform
