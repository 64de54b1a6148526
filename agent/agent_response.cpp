/*
 * Writes and reads the response line. encode adds "result" and "error" only when they are set.
 * decode requires "id" and "ok" and takes the other two as they come, so a line may carry both, or
 * neither, whatever "ok" says.
 */
#include "agent_response.h"

#include <nlohmann/json.hpp>

#include "agent/json_read.h"

namespace gridloom {

std::string AgentResponse::encode() const {
  // nlohmann sorts the keys, giving the order error, id, ok, result.
  nlohmann::json object = {{"id", id}, {"ok", ok}};
  if (result) object["result"] = result->toJSON();
  if (error) object["error"] = *error;
  return dumpCompact(object);
}

AgentResponse AgentResponse::decode(std::string_view line) {
  const JSONDocument document = parseJSONDocument(line);
  const nlohmann::json& json = document.root;
  if (!json.is_object()) json_read::fail("The response is not a JSON object.");
  AgentResponse response;
  const auto* id = json_read::optionalMember(json, "id");
  if (!id) json_read::fail("The key 'id' is missing.");
  // Unlike a request's "id", this one is required.
  response.id = json_read::wholeNumber(document, *id, "id");
  const auto* ok = json_read::optionalMember(json, "ok");
  if (!ok) json_read::fail("The key 'ok' is missing.");
  if (!ok->is_boolean()) json_read::fail("'ok' is not a boolean.");
  response.ok = ok->get<bool>();
  // Whether a result is present is not checked against "ok".
  if (const auto* result = json_read::optionalMember(json, "result")) response.result = JSONValue::fromJSON(*result);
  if (const auto* error = json_read::optionalMember(json, "error")) response.error = json_read::string(*error, "error");
  return response;
}

}  // namespace gridloom
