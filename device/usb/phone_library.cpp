#include "device/usb/phone_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "device/device_error.h"

namespace gridloom {

namespace {

// The libraries' sonames, read from the ones the build found (GRIDLOOM_IMOBILEDEVICE_SONAME, …).
void* openLibrary(const char* soname) {
  dlerror();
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
  call = reinterpret_cast<Call>(dlsym(library, name));
  if (!call)
    throw DeviceError::transport(std::string("the phone library ") + soname + " lacks " + name);
}

PhoneLibrary load() {
  PhoneLibrary out;
  void* device = openLibrary(GRIDLOOM_IMOBILEDEVICE_SONAME);
  void* mux = openLibrary(GRIDLOOM_USBMUXD_SONAME);
#define GRIDLOOM_PHONE_RESOLVE(library, soname, name) resolve(library, soname, #name, out.name);
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, idevice_new_with_options)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, idevice_free)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, idevice_get_device_list_extended)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, idevice_device_list_extended_free)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, lockdownd_client_new)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, lockdownd_client_new_with_handshake)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, lockdownd_client_free)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, lockdownd_get_value)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, lockdownd_start_service)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, lockdownd_service_descriptor_free)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, property_list_service_client_new)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, property_list_service_client_free)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, property_list_service_send_binary_plist)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, property_list_service_receive_plist_with_timeout)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, instproxy_client_new)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, instproxy_client_free)
  GRIDLOOM_PHONE_RESOLVE(device, GRIDLOOM_IMOBILEDEVICE_SONAME, instproxy_browse)
  GRIDLOOM_PHONE_RESOLVE(mux, GRIDLOOM_USBMUXD_SONAME, usbmuxd_get_device_list)
  GRIDLOOM_PHONE_RESOLVE(mux, GRIDLOOM_USBMUXD_SONAME, usbmuxd_device_list_free)
#undef GRIDLOOM_PHONE_RESOLVE
  return out;
}

}  // namespace

const PhoneLibrary& phoneLibrary() {
  // Tried again after a failure: the next call reports it afresh (a library installed meanwhile loads).
  static std::mutex mutex;
  static const PhoneLibrary* loaded = nullptr;
  std::lock_guard lock(mutex);
  if (!loaded) loaded = new PhoneLibrary(load());
  return *loaded;
}

}  // namespace gridloom
