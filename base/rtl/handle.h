// Handles: the values that name long-lived objects across modules.
//
// A handle is the address of a small record that names a reference-counted
// object, its type and an access key. Several handles may name one object;
// it is destroyed when its last reference goes. Records come from a
// process-wide table whose freed records are reused only after the other
// free records have been used up, so that a stale handle usually fails its
// checks instead of naming another object.
//
// Any thread may create, use, duplicate and close handles.
#pragma once

#include <atomic>
#include <cstdint>

// The base of every object behind a handle.
class HandleObject {
public:
    std::atomic<int32_t> m_refCount{ 0 };

    HandleObject() = default;
    HandleObject(const HandleObject &) = delete;
    HandleObject & operator= (const HandleObject &) = delete;
    virtual ~HandleObject();

    void HandleObjectAddRef () { m_refCount.fetch_add(1); }
    // Drops one reference; the last one destroys the object.
    void HandleObjectRelease ();
};

struct HandleRec;
using HHandle = HandleRec *;

// Declares a module's own handle type, e.g. HANDLE_TYPE(HFile).
#define HANDLE_TYPE(name) typedef struct name##__ * name

// Called once the record no longer names the object.
using FHandleClose = void (*)(HHandle handle);
// Called after a duplicate is made.
using FHandleDuplicate = void (*)(HHandle handle, HHandle duplicate);

// The access key of modules that do not compare keys.
constexpr uint32_t HANDLE_KEY_ANY = 0;
// Four letters packed with the first in the high byte.
constexpr uint32_t HandleKey (char a, char b, char c, char d) {
    return ((uint32_t)(uint8_t)a << 24) | ((uint32_t)(uint8_t)b << 16) | ((uint32_t)(uint8_t)c << 8) | (uint8_t)d;
}

// A new handle that holds a reference to object.
[[nodiscard]] HHandle HandleCreate (HandleObject * object, const char typeName[], uint32_t accessKey, FHandleClose closeProc = nullptr, FHandleDuplicate duplicateProc = nullptr);

// The object a handle names, or null for a null handle. A record whose key
// is not 0 must be given the same key.
HandleObject * HandleGet (const void * handle, uint32_t accessKey);

// Releases the handle's reference and its record, then calls the close
// procedure.
void HandleClose (const void * handle);
// As HandleClose; a null handle returns 0 and does nothing, else 1.
unsigned HandleCloseSafe (const void * handle);

// A new handle to the same object, with the same type, key and procedures.
[[nodiscard]] HHandle HandleDuplicate (const void * handle);

// The table's counts: records in use and chunks allocated.
unsigned HandleGetAllocCount ();
unsigned HandleGetChunkCount ();

// Typed forms for a module's own handle type.
template <class H>
H HandleCreateAs (HandleObject * object, const char typeName[], uint32_t accessKey, FHandleClose closeProc = nullptr, FHandleDuplicate duplicateProc = nullptr) {
    return reinterpret_cast<H>(HandleCreate(object, typeName, accessKey, closeProc, duplicateProc));
}
template <class H>
H HandleDuplicateAs (H handle) {
    return reinterpret_cast<H>(HandleDuplicate(handle));
}
template <class T>
T * HandleGetAs (const void * handle, uint32_t accessKey) {
    return static_cast<T *>(HandleGet(handle, accessKey));
}
