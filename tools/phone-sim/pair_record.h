// A throw-away pairing between a computer and the simulated phone: a root certificate that signs a host and a device
// certificate, all RSA 2048 / SHA-256, in PEM, as usbmuxd stores a pair record.
#pragma once

#include <string>

#include "tools/phone-sim/scenario.h"

namespace gridloom::sim {

struct PairRecord {
  std::string hostID;      // an upper-case UUID
  std::string systemBUID;  // an upper-case UUID
  std::string rootCertificate, rootPrivateKey;
  std::string hostCertificate, hostPrivateKey;
  std::string deviceCertificate, devicePrivateKey;
  std::string devicePublicKey;  // "RSA PUBLIC KEY" PEM, what lockdown reports as DevicePublicKey

  // The record as usbmuxd hands it out in ReadPairRecord: an XML property list, certificates and keys as data.
  Bytes plist() const;
};

// Makes a new record (three RSA keys; takes a moment). Throws std::runtime_error if OpenSSL fails.
PairRecord generatePairRecord();

// One record per process, made on first use: simulators share it so that tests stay quick.
const PairRecord& sharedPairRecord();

// An upper-case random UUID.
std::string randomUUID();

}  // namespace gridloom::sim
