/*
 * Opens libimobiledevice and libusbmuxd at run time with dlopen and fills each PhoneLibrary
 * function pointer with dlsym. A failure to open a library or find a call throws
 * DeviceError::transport. phoneLibrary() keeps the result from the first successful load, guarded
 * by a mutex.
 */
#include "device/usb/phone_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "device/device_error.h"

namespace gridloom {

namespace {

void* openLibrary(const char* soname) {
  // Clears any earlier loader error, so the reason read after a failed dlopen belongs to this
  // call.
  dlerror();
  // RTLD_NOW resolves every symbol at open, so an unresolved dependency fails here rather than at
  // first call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    throw DeviceError::transport(std::string("the phone library ") + soname + " could not be loaded" +
                                 (reason ? std::string(": ") + reason : std::string()));
  }
  return handle;
}

template <typename Call>
void resolve(void* library, const char* soname, const char* name, Call& call) {
  // The result is cast to the member's own pointer type, which the header takes from the library's
  // declaration.
  call = reinterpret_cast<Call>(dlsym(library, name));
  if (!call)
    throw DeviceError::transport(std::string("the phone library ") + soname + " lacks " + name);
}

}  // namespace

PhoneLibrary loadPhoneLibrary(const char* deviceSoname, const char* muxSoname) {
  PhoneLibrary out;
  void* device = openLibrary(deviceSoname);
  void* mux = openLibrary(muxSoname);
// The macro turns the call name into the dlsym lookup string and also uses it as the member it
// fills, so the two always match.
#define GRIDLOOM_PHONE_RESOLVE(library, soname, name) resolve(library, soname, #name, out.name);
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, idevice_new_with_options)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, idevice_free)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, idevice_get_device_list_extended)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, idevice_device_list_extended_free)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, lockdownd_client_new)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, lockdownd_client_new_with_handshake)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, lockdownd_client_free)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, lockdownd_get_value)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, lockdownd_start_service)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, lockdownd_service_descriptor_free)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, property_list_service_client_new)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, property_list_service_client_free)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, property_list_service_send_binary_plist)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, property_list_service_receive_plist_with_timeout)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, instproxy_client_new)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, instproxy_client_free)
  GRIDLOOM_PHONE_RESOLVE(device, deviceSoname, instproxy_browse)
  GRIDLOOM_PHONE_RESOLVE(mux, muxSoname, usbmuxd_get_device_list)
  GRIDLOOM_PHONE_RESOLVE(mux, muxSoname, usbmuxd_device_list_free)
#undef GRIDLOOM_PHONE_RESOLVE
  return out;
}

const PhoneLibrary& phoneLibrary() {
  // Tried again after a failure: the next call reports it afresh (a library installed meanwhile loads).
  static std::mutex mutex;
  // Set only after a load succeeds; a thrown error leaves it null. The object is never deleted, so
  // the returned reference stays valid.
  static const PhoneLibrary* loaded = nullptr;
  // The lock makes concurrent first calls load only once.
  std::lock_guard lock(mutex);
  // The sonames of the libraries the build found (read from them with objdump).
  if (!loaded) loaded = new PhoneLibrary(loadPhoneLibrary(GRIDLOOM_IMOBILEDEVICE_SONAME, GRIDLOOM_USBMUXD_SONAME));
  return *loaded;
}

}  // namespace gridloom
