// Lockdown (phone port 62078): values, pairing, the TLS session and starting services.
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "tools/phone-sim/phone_simulator_impl.h"

namespace gridloom::sim {

// Builds a server-side TLS context from the device certificate and private key in the pair record.
// It throws std::runtime_error when the context cannot be made or either PEM is unreadable or
// refused. The caller owns the returned context.
SSL_CTX* makeTLSContext(const PairRecord& record) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) throw std::runtime_error("TLS context unavailable");
  // Frees the context before throwing, so a rejected certificate or key does not leak it.
  auto fail = [&](const char* what) {
    SSL_CTX_free(context);
    throw std::runtime_error(std::string("TLS setup: ") + what);
  };
  BIO* certBio = BIO_new_mem_buf(record.deviceCertificate.data(), static_cast<int>(record.deviceCertificate.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  BIO* keyBio = BIO_new_mem_buf(record.devicePrivateKey.data(), static_cast<int>(record.devicePrivateKey.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  // The && chain stops early, so a PEM that fails to parse never reaches the use_* calls. The
  // context keeps its own reference to what it accepts, so the local certificate and key are
  // released on both paths.
  bool ok = cert && key && SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) fail("device certificate or key rejected");
  // With SSL_VERIFY_NONE the server never requests a client certificate.
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  // No tickets: after StopSession the client goes back to plain text and must find no TLS records waiting.
  SSL_CTX_set_num_tickets(context, 0);
  // With the session cache off there is no resumption, so every StartSession that turns on TLS
  // runs a full handshake.
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  return context;
}

// Every lockdown answer echoes the request name under "Request"; lockdownError adds an "Error"
// string to the same dictionary.
Plist PhoneSimulator::Impl::lockdownReply(const std::string& request) {
  Plist reply(plist_new_dict());
  plist_dict_set_item(reply.get(), "Request", newString(request));
  return reply;
}

Plist PhoneSimulator::Impl::lockdownError(const std::string& request, const std::string& error) {
  Plist reply = lockdownReply(request);
  plist_dict_set_item(reply.get(), "Error", newString(error));
  return reply;
}

// What lockdown reports; caller holds `mutex`.
Plist PhoneSimulator::Impl::lockdownValues() {
  // The dictionary is rebuilt from the scenario on each call, so a change made through update
  // shows up in the next GetValue. DeviceClass is left out when empty, and PasswordProtected is
  // true only in locked mode. SerialNumber adds the first six characters of the udid, or all of a
  // shorter one.
  const PhoneIdentity& phone = scenario.phone;
  Plist values(plist_new_dict());
  auto set = [&](const char* key, plist_t node) { plist_dict_set_item(values.get(), key, node); };
  set("ActivationState", newString("Activated"));
  set("BuildVersion", newString(phone.buildVersion));
  set("CPUArchitecture", newString("arm64e"));
  if (!phone.deviceClass.empty()) set("DeviceClass", newString(phone.deviceClass));
  set("DeviceColor", newString("1"));
  set("DeviceName", newString(phone.name));
  set("DevicePublicKey", newData(record.devicePublicKey));
  set("HardwareModel", newString("D47AP"));
  set("HostAttached", plist_new_bool(1));
  set("PasswordProtected", plist_new_bool(scenario.pairing == PairingMode::locked));
  set("ProductName", newString("iPhone OS"));
  set("ProductType", newString(phone.productType));
  set("ProductVersion", newString(phone.productVersion));
  set("ProtocolVersion", newString("2"));
  set("SerialNumber", newString("F2LSIM" + phone.udid.substr(0, 6)));
  set("TimeZone", newString("Europe/London"));
  set("UniqueChipID", plist_new_uint(0x1A2B3C4D5E));
  set("UniqueDeviceID", newString(phone.udid));
  set("WiFiAddress", newString("02:00:00:5e:10:02"));
  return values;
}

// The error StartSession (or Pair) answers for the current pairing state, or nothing when it may go on.
std::optional<std::string> PhoneSimulator::Impl::pairingError(bool pairing) {
  // For invalidHostID, Pair (pairing true) gets no error, while ValidatePair and StartSession get
  // "InvalidHostID". trustPending and noPairRecord give the same answer.
  switch (scenario.pairing) {
    case PairingMode::paired: return std::nullopt;
    case PairingMode::locked: return "PasswordProtected";
    case PairingMode::denied: return "UserDeniedPairing";
    case PairingMode::trustPending:
    case PairingMode::noPairRecord: return "PairingDialogResponsePending";
    case PairingMode::invalidHostID: return pairing ? std::nullopt : std::optional<std::string>("InvalidHostID");
  }
  // Reached only for a mode value not listed in the switch; such a mode is treated as paired.
  return std::nullopt;
}

// Serves one lockdown connection. session and sessionID are local, so each new connection starts
// without a session. The loop ends when readRequest returns null (closed, oversized or not a
// dictionary), on Goodbye, on a cut reply, on a failed write or on a failed handshake.
void PhoneSimulator::Impl::serveLockdown(Stream& stream) {
  bool session = false;
  std::string sessionID;
  while (true) {
    Plist request = readRequest(stream, kMaxLockdownFrame, "lockdown");
    if (!request) return;
    std::string name = commandOf(request.get(), "Request");
    // Requests are logged before the fault lookup, so requests that get no reply still appear in
    // the request log.
    remember("lockdown", name, request.get(), stream.tls());
    Delivery delivery = deliveryFor(name);
    if (delivery == Delivery::silent) continue;

    Plist reply;
    bool beginTLS = false, goodbye = false;
    {
      // Handlers read the scenario and knownHosts under mutex. Writing the reply and the TLS
      // handshake happen after the lock is released, so a slow client does not hold it.
      std::lock_guard lock(mutex);
      if (name == "QueryType") {
        reply = lockdownReply(name);
        plist_dict_set_item(reply.get(), "Type", newString("com.apple.mobile.lockdown"));
      } else if (name == "GetValue") {
        reply = getValue(request.get());
      } else if (name == "ValidatePair") {
        auto error = pairingError(false);
        reply = error ? lockdownError(name, *error) : lockdownReply(name);
      } else if (name == "Pair") {
        auto error = pairingError(true);
        if (scenario.pairing == PairingMode::noPairRecord) error = "PairingDialogResponsePending";
        if (error) {
          reply = lockdownError(name, *error);
        } else {
          plist_t pairRecord = plist_dict_get_item(request.get(), "PairRecord");
          // The HostID from the submitted pair record becomes one StartSession will accept. A
          // request with no PairRecord or HostID still gets a success reply but registers nothing.
          if (auto host = dictString(pairRecord, "HostID")) knownHosts.insert(*host);
          reply = lockdownReply(name);
          // Each successful Pair returns 32 fresh random bytes as the escrow bag.
          Bytes escrow(32);
          RAND_bytes(escrow.data(), static_cast<int>(escrow.size()));
          plist_dict_set_item(reply.get(), "EscrowBag", newData(escrow));
        }
      } else if (name == "StartSession") {
        auto error = pairingError(false);
        auto host = dictString(request.get(), "HostID");
        // Checks run in order: pairing state, then host, then an open session. For example, a
        // locked phone asked with an unknown HostID answers "PasswordProtected".
        if (!error && (!host || !knownHosts.count(*host))) error = "InvalidHostID";
        if (!error && session) error = "SessionActive";
        if (error) {
          reply = lockdownError(name, *error);
        } else {
          session = true;
          sessionID = randomUUID();
          // The reply goes out in plain text, and the handshake starts only after it is written
          // (see beginTLS below).
          beginTLS = scenario.sessionTLS;
          reply = lockdownReply(name);
          plist_dict_set_item(reply.get(), "SessionID", newString(sessionID));
          plist_dict_set_item(reply.get(), "EnableSessionSSL", plist_new_bool(beginTLS));
        }
      } else if (name == "StopSession") {
        // Always succeeds, even when no session is open.
        session = false;
        reply = lockdownReply(name);
      } else if (name == "StartService") {
        reply = startService(request.get(), session);
      } else if (name == "Goodbye") {
        reply = lockdownReply(name);
        goodbye = true;
      } else {
        reply = lockdownError(name, "InvalidRequest");
      }
    }
    std::string xml = toXML(reply.get());
    Bytes body(xml.begin(), xml.end());
    // A cut delivery writes part of the frame and then drops the connection.
    if (delivery == Delivery::cut) {
      writeHalfFrame(stream, body);
      return;
    }
    if (!writeLengthFrame(stream, body)) return;
    if (goodbye) return;
    if (beginTLS) {
      std::string error;
      if (!stream.startTLS(tls, error)) {
        say("lockdown: TLS handshake failed: " + error);
        return;
      }
      say("lockdown: TLS session started");
    }
  }
}

// Caller holds `mutex`.
Plist PhoneSimulator::Impl::getValue(plist_t request) {
  // Any Domain gives MissingValue. With no Key, the whole value dictionary is returned as Value.
  // An unknown Key gives MissingValue naming that key. For example, Key "DeviceName" returns
  // scenario.phone.name.
  const std::string name = "GetValue";
  auto key = dictString(request, "Key");
  auto domain = dictString(request, "Domain");
  Plist values = lockdownValues();
  Plist reply = lockdownReply(name);
  if (key) plist_dict_set_item(reply.get(), "Key", newString(*key));
  if (domain) {
    plist_dict_set_item(reply.get(), "Domain", newString(*domain));
    return lockdownError(name, "MissingValue");
  }
  if (!key) {
    plist_dict_set_item(reply.get(), "Value", plist_copy(values.get()));
    return reply;
  }
  // The node is owned by `values`, so it is copied into the reply before `values` goes out of
  // scope.
  plist_t value = plist_dict_get_item(values.get(), key->c_str());
  if (!value) {
    Plist error = lockdownError(name, "MissingValue");
    plist_dict_set_item(error.get(), "Key", newString(*key));
    return error;
  }
  plist_dict_set_item(reply.get(), "Value", plist_copy(value));
  return reply;
}

// Caller holds `mutex`.
Plist PhoneSimulator::Impl::startService(plist_t request, bool session) {
  // Checks run in order: Service present, session open, then the name is one of the two known
  // services and not listed in refuseServices.
  const std::string name = "StartService";
  auto service = dictString(request, "Service");
  if (!service) return lockdownError(name, "MissingService");
  if (!session) return lockdownError(name, "SessionInactive");
  bool known = *service == kSpringBoard || *service == kInstallationProxy;
  if (!known || scenario.faults.refuseServices.count(*service)) return lockdownError(name, "InvalidService");
  std::uint16_t port = nextPort;
  // Ports are handed out one after another. After 65535 the counter wraps to kFirstServicePort;
  // operator[] then overwrites any earlier entry for a reused port.
  nextPort = nextPort == 65535 ? kFirstServicePort : static_cast<std::uint16_t>(nextPort + 1);
  startedServices[port] = *service;
  Plist reply = lockdownReply(name);
  plist_dict_set_item(reply.get(), "Service", newString(*service));
  plist_dict_set_item(reply.get(), "Port", plist_new_uint(port));
  return reply;
}

}  // namespace gridloom::sim
