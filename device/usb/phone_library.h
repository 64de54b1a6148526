#pragma once
// libimobiledevice and libusbmuxd, opened at their first use rather than linked: a run that never talks to a phone
// (the welcome screen, the sample phone, a developer run) doesn't load them, or the TLS libraries under them, at its
// start. The calls keep the libraries' own names and types.
#include <libimobiledevice/installation_proxy.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/property_list_service.h>
#include <usbmuxd.h>

namespace gridloom {

struct PhoneLibrary {
#define GRIDLOOM_PHONE_CALL(name) decltype(&::name) name = nullptr;
  GRIDLOOM_PHONE_CALL(idevice_new_with_options)
  GRIDLOOM_PHONE_CALL(idevice_free)
  GRIDLOOM_PHONE_CALL(idevice_get_device_list_extended)
  GRIDLOOM_PHONE_CALL(idevice_device_list_extended_free)
  GRIDLOOM_PHONE_CALL(lockdownd_client_new)
  GRIDLOOM_PHONE_CALL(lockdownd_client_new_with_handshake)
  GRIDLOOM_PHONE_CALL(lockdownd_client_free)
  GRIDLOOM_PHONE_CALL(lockdownd_get_value)
  GRIDLOOM_PHONE_CALL(lockdownd_start_service)
  GRIDLOOM_PHONE_CALL(lockdownd_service_descriptor_free)
  GRIDLOOM_PHONE_CALL(property_list_service_client_new)
  GRIDLOOM_PHONE_CALL(property_list_service_client_free)
  GRIDLOOM_PHONE_CALL(property_list_service_send_binary_plist)
  GRIDLOOM_PHONE_CALL(property_list_service_receive_plist_with_timeout)
  GRIDLOOM_PHONE_CALL(instproxy_client_new)
  GRIDLOOM_PHONE_CALL(instproxy_client_free)
  GRIDLOOM_PHONE_CALL(instproxy_browse)
  GRIDLOOM_PHONE_CALL(usbmuxd_get_device_list)
  GRIDLOOM_PHONE_CALL(usbmuxd_device_list_free)
#undef GRIDLOOM_PHONE_CALL
};

// Opens the two libraries by their sonames and finds every call. Throws DeviceError::transport naming the library and
// the loader's reason when one cannot be opened or lacks a call.
PhoneLibrary loadPhoneLibrary(const char* deviceSoname, const char* muxSoname);
// The libraries the build found, opened once (thread-safe) and kept to the end of the process; throws as above.
const PhoneLibrary& phoneLibrary();

}  // namespace gridloom
