#include "agent_response.h"

#include <nlohmann/json.hpp>

#include "agent/json_read.h"

namespace gridloom {

std::string AgentResponse::encode() const {
  nlohmann::json object = {{"id", id}, {"ok", ok}};
  if (result) object["result"] = result->toJSON();
  if (error) object["error"] = *error;
  return dumpCompact(object);
}

AgentResponse AgentResponse::decode(std::string_view line) {
  const JSONDocument document = parseJSONDocument(line);
  const nlohmann::json& json = document.root;
  if (!json.is_object()) jsonread::fail("The response is not a JSON object.");
  AgentResponse response;
  const auto* id = jsonread::optionalMember(json, "id");
  if (!id) jsonread::fail("The key 'id' is missing.");
  response.id = jsonread::wholeNumber(document, *id, "id");
  const auto* ok = jsonread::optionalMember(json, "ok");
  if (!ok) jsonread::fail("The key 'ok' is missing.");
  if (!ok->is_boolean()) jsonread::fail("'ok' is not a boolean.");
  response.ok = ok->get<bool>();
  if (const auto* result = jsonread::optionalMember(json, "result")) response.result = JSONValue::fromJSON(*result);
  if (const auto* error = jsonread::optionalMember(json, "error")) response.error = jsonread::string(*error, "error");
  return response;
}

}  // namespace gridloom
