/*
 * Checks that phoneLibrary() opens the device and multiplexer libraries with every call resolved.
 * It also checks that loadPhoneLibrary turns a library that cannot be loaded, or a call it lacks,
 * into a transport DeviceError whose text names it.
 */
#include "device/usb/phone_library.h"

#include <gtest/gtest.h>

#include <string>

#include "device/device_error.h"

using namespace gridloom;

TEST(PhoneLibraryTest, TheBuildsLibrariesOpenWithEveryCall) {
  const PhoneLibrary& library = phoneLibrary();
  EXPECT_NE(library.idevice_new_with_options, nullptr);
  EXPECT_NE(library.instproxy_browse, nullptr);
  EXPECT_NE(library.usbmuxd_device_list_free, nullptr);
  // Each phoneLibrary() call must return the same object, so the libraries are opened a single
  // time per process.
  EXPECT_EQ(&phoneLibrary(), &library) << "opened once";
}

TEST(PhoneLibraryTest, AMissingLibraryOrCallIsATransportErrorNamingIt) {
  struct Row {
    const char* device;
    const char* mux;
    std::string expected;
  };
  // libc.so.6 loads but lacks the calls, so the third row gets past loading and fails at the
  // symbol lookup, whose message must name idevice_new_with_options.
  const Row rows[] = {
      {"libgridloom-no-such-phone-library.so.0", "libc.so.6", "libgridloom-no-such-phone-library.so.0 could not be loaded"},
      {"libc.so.6", "libgridloom-no-such-mux.so.0", "libgridloom-no-such-mux.so.0 could not be loaded"},
      {"libc.so.6", "libc.so.6", "libc.so.6 lacks idevice_new_with_options"},
  };
  for (const Row& row : rows) {
    try {
      loadPhoneLibrary(row.device, row.mux);
      // Reaching this line means loadPhoneLibrary returned instead of throwing, which no row
      // allows.
      ADD_FAILURE() << row.device << " / " << row.mux << " loaded";
    } catch (const DeviceError& error) {
      EXPECT_EQ(error.errorCase(), DeviceError::Case::transport);
      EXPECT_NE(error.text().find(row.expected), std::string::npos) << error.text();
    }
  }
}
