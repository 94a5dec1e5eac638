// Tests of hand-written shader byte code: Direct3D 9 itself creates a
// shader from the code, on a device of its own in a hidden window. The
// device tests of the modules that write programs use it.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

// The outcome of creating a shader from the code.
enum class EGrCodeCheck {
    ACCEPTED,
    REFUSED,
    NO_DEVICE
};

class CGrCodeChecker {
public:
    CGrCodeChecker() {
        m_module = LoadLibraryA("d3d9.dll");
        if (!m_module)
            return;
        using FCreate = IDirect3D9 *(WINAPI *)(UINT);
        auto create = reinterpret_cast<FCreate>(reinterpret_cast<void *>(GetProcAddress(m_module, "Direct3DCreate9")));
        m_d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        m_window = CreateWindowA("STATIC", "code check", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        if (!m_d3d || !m_window)
            return;
        D3DPRESENT_PARAMETERS pp = {};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_UNKNOWN;
        pp.hDeviceWindow = m_window;
        if (FAILED(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_device)))
            m_device = nullptr;
    }
    ~CGrCodeChecker() {
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
        if (m_window)
            DestroyWindow(m_window);
        if (m_module)
            FreeLibrary(m_module);
    }
    CGrCodeChecker(const CGrCodeChecker &) = delete;
    CGrCodeChecker & operator= (const CGrCodeChecker &) = delete;

    // Pixel code begins with a pixel-shader version token, vertex code
    // with a vertex-shader one.
    EGrCodeCheck Check (const uint32_t * code) {
        if (!m_device)
            return EGrCodeCheck::NO_DEVICE;
        const DWORD * tokens = reinterpret_cast<const DWORD *>(code);
        HRESULT result;
        if (code[0] >> 16 == 0xFFFF) {
            IDirect3DPixelShader9 * shader = nullptr;
            result = m_device->CreatePixelShader(tokens, &shader);
            if (shader)
                shader->Release();
        } else {
            IDirect3DVertexShader9 * shader = nullptr;
            result = m_device->CreateVertexShader(tokens, &shader);
            if (shader)
                shader->Release();
        }
        return SUCCEEDED(result) ? EGrCodeCheck::ACCEPTED : EGrCodeCheck::REFUSED;
    }

private:
    HMODULE m_module = nullptr;
    IDirect3D9 * m_d3d = nullptr;
    HWND m_window = nullptr;
    IDirect3DDevice9 * m_device = nullptr;
};
