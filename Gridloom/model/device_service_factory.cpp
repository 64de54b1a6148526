/*
 * Each call makes a new device service over a fresh USB transport, with a backup store built on
 * the application folder.
 */
#include "Gridloom/model/device_service_factory.h"

#include "device/backup_store.h"
#include "device/device_service.h"
#include "device/usb/usb_transport.h"

namespace gridloom {

std::shared_ptr<DeviceServicing> USBDeviceServiceFactory::make() {
  return std::make_shared<DeviceService>(std::make_shared<USBTransport>(), BackupStore(appFolder_));
}

}  // namespace gridloom
