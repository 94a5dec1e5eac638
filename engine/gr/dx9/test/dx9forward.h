// An IDirect3D9 that hands every call to the real object it wraps; the
// device's creation goes through CreateDevice, which those who derive
// from it take over.
#pragma once

#include <d3d9.h>

// Base for test doubles of IDirect3D9. It has a reference count of its own and holds one reference
// to the real object, which it gives back when its own count reaches zero.
class CDx9Forward : public IDirect3D9 {
public:
    // Takes over the caller's reference to real without adding one, so the caller must not release
    // it afterwards. real must not be null, since the forwarding methods go straight through it.
    explicit CDx9Forward(IDirect3D9 * real)
        : m_real(real) {}
    // Virtual, so that the delete in Release destroys the derived object as well. The real object
    // is released there and not here.
    virtual ~CDx9Forward() = default;
    // The interface returned is whatever the real object hands out, and its reference is counted
    // there; m_refs is not touched.
    STDMETHOD(QueryInterface)
    (REFIID riid, void ** out) override {
        return m_real->QueryInterface(riid, out);
    }
    STDMETHOD_(ULONG, AddRef)
    () override {
        return ++m_refs;
    }
    STDMETHOD_(ULONG, Release)
    () override {
        // Kept in a local because m_refs is gone once the object has deleted itself, and the
        // caller still gets the count.
        ULONG refs = --m_refs;
        if (!refs) {
            m_real->Release();
            delete this;
        }
        return refs;
    }
    STDMETHOD(RegisterSoftwareDevice)
    (void * init) override {
        return m_real->RegisterSoftwareDevice(init);
    }
    STDMETHOD_(UINT, GetAdapterCount)
    () override {
        return m_real->GetAdapterCount();
    }
    STDMETHOD(GetAdapterIdentifier)
    (UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9 * ident) override {
        return m_real->GetAdapterIdentifier(adapter, flags, ident);
    }
    STDMETHOD_(UINT, GetAdapterModeCount)
    (UINT adapter, D3DFORMAT format) override {
        return m_real->GetAdapterModeCount(adapter, format);
    }
    STDMETHOD(EnumAdapterModes)
    (UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE * out) override {
        return m_real->EnumAdapterModes(adapter, format, mode, out);
    }
    STDMETHOD(GetAdapterDisplayMode)
    (UINT adapter, D3DDISPLAYMODE * out) override {
        return m_real->GetAdapterDisplayMode(adapter, out);
    }
    STDMETHOD(CheckDeviceType)
    (UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, WINBOOL windowed) override {
        return m_real->CheckDeviceType(adapter, type, display, back, windowed);
    }
    STDMETHOD(CheckDeviceFormat)
    (UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE rtype, D3DFORMAT format) override {
        return m_real->CheckDeviceFormat(adapter, type, adapterFormat, usage, rtype, format);
    }
    STDMETHOD(CheckDeviceMultiSampleType)
    (UINT adapter, D3DDEVTYPE type, D3DFORMAT format, WINBOOL windowed, D3DMULTISAMPLE_TYPE ms, DWORD * levels) override {
        return m_real->CheckDeviceMultiSampleType(adapter, type, format, windowed, ms, levels);
    }
    STDMETHOD(CheckDepthStencilMatch)
    (UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT rt, D3DFORMAT ds) override {
        return m_real->CheckDepthStencilMatch(adapter, type, adapterFormat, rt, ds);
    }
    STDMETHOD(CheckDeviceFormatConversion)
    (UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override {
        return m_real->CheckDeviceFormatConversion(adapter, type, source, target);
    }
    STDMETHOD(GetDeviceCaps)
    (UINT adapter, D3DDEVTYPE type, D3DCAPS9 * caps) override {
        return m_real->GetDeviceCaps(adapter, type, caps);
    }
    STDMETHOD_(HMONITOR, GetAdapterMonitor)
    (UINT adapter) override {
        return m_real->GetAdapterMonitor(adapter);
    }
    // The one method meant to be overridden. An override reaches the real object through m_real,
    // which is why that member is protected.
    STDMETHOD(CreateDevice)
    (UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour, D3DPRESENT_PARAMETERS * params, IDirect3DDevice9 ** out) override {
        return m_real->CreateDevice(adapter, type, window, behaviour, params, out);
    }

protected:
    IDirect3D9 * m_real;
    // Starts at one, the reference of whoever made the wrapper, so a new object needs no AddRef.
    ULONG m_refs = 1;
};
