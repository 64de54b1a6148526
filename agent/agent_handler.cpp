/*
 * Answers one request line from the bridge with one response line. handle decodes the envelope,
 * dispatches on the request's alternative and reads everything through the shared
 * AgentDataProvider; a candidate layout is merged onto the current one with LayoutMerge before it
 * is validated, estimated or proposed. Lines that cannot be decoded are answered with an id
 * salvaged by fallbackID; later failures keep the envelope's id. AgentFailure texts pass through
 * as they stand, while other exceptions get the could-not-read prefix.
 */
#include "agent/agent_handler.h"

#include <cstdint>
#include <limits>

#include "agent/agent_failure.h"
#include "agent/agent_request.h"
#include "agent/agent_response.h"
#include "agent/assistant_text.h"
#include "agent/json_read.h"
#include "agent/json_value.h"
#include "agent/layout_merge.h"
#include "agent/result_payloads.h"
#include "layout/layout_validator.h"

namespace gridloom {

namespace {

// Passed to cleaned for the client name; rationale lines get their own limit, and at most
// kRationaleLines entries are read.
constexpr std::size_t kClientLimit = 60;
constexpr std::size_t kRationaleLimit = 300;
constexpr std::size_t kRationaleLines = 8;

// A failure whose text reaches the assistant as it stands.
AgentFailure agentFailure(std::string_view message) { return AgentFailure(std::string(message)); }

// The first message follows the prefix directly and each later one starts a new line with "- ":
// messages A and B give the prefix, A, a line feed, then "- B".
std::string rejected(const LayoutMerge::Failure& failure) {
  std::string text(kRejectedPrefix);
  for (std::size_t i = 0; i < failure.messages.size(); ++i) {
    if (i) text += "\n- ";
    text += failure.messages[i];
  }
  return text;
}

// An exception whose what() is empty still yields a readable sentence.
std::string describe(const std::exception& e) {
  std::string text = e.what();
  if (text.empty()) text = "The request could not be processed.";
  return text;
}

}  // namespace

// Stops at the first missing piece. Without a layout nothing else is fetched; when usage is asked
// for but absent, the installed apps and profile stay unset too. Callers therefore check the
// layout, then the usage, before using the rest.
AgentSnapshot AgentDataProvider::snapshot(bool withUsage) {
  AgentSnapshot snapshot;
  snapshot.layout = currentLayout();
  if (!snapshot.layout) return snapshot;
  if (withUsage) {
    snapshot.usage = usage();
    if (!snapshot.usage) return snapshot;
  }
  snapshot.installedApps = installedApps();
  snapshot.profile = profile();
  return snapshot;
}

AgentStatusFacts AgentDataProvider::statusFacts() {
  AgentStatusFacts facts;
  // The usage source is set only when usage is shared; Status then reports "none".
  if (const auto shared = usage()) facts.usageSource = shared->source;
  facts.deviceName = deviceName();
  facts.layoutLoaded = currentLayout().has_value();
  return facts;
}

AgentHandler::AgentHandler(std::shared_ptr<AgentDataProvider> provider, ProposalCallback onProposal, Clock clock)
    : provider_(std::move(provider)), onProposal_(std::move(onProposal)), clock_(std::move(clock)) {
  // Without an injected clock, proposals are stamped with the system clock's current time.
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

std::int64_t AgentHandler::fallbackID(std::string_view line) noexcept {
  try {
    // Cut exactly, on the number's literal: a double would round ids past 2^53 and move ones just outside the
    // 64-bit range into it.
    const JSONDocument document = parseJSONDocument(line);
    if (!document.root.is_object()) return 0;
    const auto id = document.root.find("id");
    if (id == document.root.end()) return 0;
    // An unsigned id above INT64_MAX, such as 2^63, cannot be returned as a signed id and falls
    // back to 0.
    if (id->is_number_unsigned()) {
      const auto u = id->get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(u);
    }
    if (id->is_number_integer()) return id->get<std::int64_t>();
    // For a number that is not an integer, the raw literal text goes to wholePartOf instead of a
    // rounded double; no literal or no result gives 0.
    const std::string* literal = document.numberLiteral("id");
    const auto whole = literal ? wholePartOf(*literal) : std::nullopt;
    return whole ? whole->value : 0;
  } catch (...) {
    return 0;
  }
}

std::string AgentHandler::handle(std::string_view line) const {
  AgentResponse response;
  try {
    AgentRequestEnvelope envelope;
    // Decode failures are answered here, before any envelope id exists, with the id salvaged from
    // the raw line.
    try {
      envelope = AgentRequestEnvelope::decode(line);
    } catch (const AgentFailure& f) {
      response = AgentResponse::failure(fallbackID(line), f.message());
      return response.encode();
    } catch (const std::exception& e) {
      response = AgentResponse::failure(fallbackID(line), std::string(kCouldNotReadPrefix) + describe(e));
      return response.encode();
    }

    const std::int64_t id = envelope.id;
    AgentDataProvider& p = *provider_;
    try {
      JSONValue result = std::visit(
          [&](const auto& req) -> JSONValue {
            using R = std::decay_t<decltype(req)>;
            if constexpr (std::is_same_v<R, request::Status>) {
              StatusPayload s;
              AgentStatusFacts facts = p.statusFacts();
              s.deviceName = std::move(facts.deviceName);
              s.layoutLoaded = facts.layoutLoaded;
              s.version = p.appVersion();
              s.usageSource = facts.usageSource ? usageSourceName(*facts.usageSource) : "none";
              return toJSONValue(s);
            } else if constexpr (std::is_same_v<R, request::GetLayout>) {
              const auto layout = p.currentLayout();
              if (!layout) throw agentFailure(kNoLayoutMessage);
              return toJSONValue(LayoutPayload::make(*layout, p.profile()));
            } else if constexpr (std::is_same_v<R, request::GetApps>) {
              const auto layout = p.currentLayout();
              const auto installed = p.installedApps();
              // Apps are listed even without a loaded layout; the layout pointer is then null.
              return toJSONValue(AppPayload::list(installed, layout ? &*layout : nullptr));
            } else if constexpr (std::is_same_v<R, request::GetUsage>) {
              const auto usage = p.usage();
              if (!usage) throw agentFailure(kUsageNotSharedMessage);
              return toJSONValue(UsagePayload::make(*usage));
            } else if constexpr (std::is_same_v<R, request::Validate>) {
              const AgentSnapshot now = p.snapshot(false);
              if (!now.layout) throw agentFailure(kNoLayoutMessage);
              const auto merged = LayoutMerge::merge(req.candidate, *now.layout, now.installedApps, now.profile);
              ValidationPayload v;
              // Every merge failure is reported as an error. After a successful merge, only the
              // widget-removed and empty-page problems from the validator are reported, as
              // warnings; its other problems are not returned.
              if (const auto* failure = std::get_if<LayoutMerge::Failure>(&merged)) {
                for (const auto& m : failure->messages) v.problems.push_back({"error", m});
              } else {
                const auto problems =
                    LayoutValidator::validate(std::get<Layout>(merged), now.profile, now.installedApps, &*now.layout);
                for (const auto& problem : problems)
                  if (std::holds_alternative<problem::WidgetRemoved>(problem) ||
                      std::holds_alternative<problem::EmptyPage>(problem))
                    v.problems.push_back({"warning", LayoutMerge::message(problem, now.profile)});
              }
              // Warnings alone leave the candidate valid; a single error makes it invalid.
              v.valid = std::none_of(v.problems.begin(), v.problems.end(),
                                     [](const ProblemPayload& pp) { return pp.severity == "error"; });
              return toJSONValue(v);
            } else if constexpr (std::is_same_v<R, request::Estimate>) {
              // Usage is fetched only for estimates, so a missing usage source stops here with its
              // own message after the layout check.
              const AgentSnapshot now = p.snapshot(true);
              if (!now.layout) throw agentFailure(kNoLayoutMessage);
              if (!now.usage) throw agentFailure(kEstimateNeedsUsageMessage);
              const auto merged = LayoutMerge::merge(req.candidate, *now.layout, now.installedApps, now.profile);
              if (const auto* failure = std::get_if<LayoutMerge::Failure>(&merged)) throw agentFailure(rejected(*failure));
              // The current layout and the merged candidate are estimated against the same usage,
              // so the payload compares the two on equal terms.
              const auto current = SwipeEstimate::estimate(*now.layout, *now.usage);
              const auto candidate = SwipeEstimate::estimate(std::get<Layout>(merged), *now.usage);
              return toJSONValue(EstimatePayload::make(now.usage->source, current, candidate));
            } else {
              // Propose must be the last alternative: a request type left unhandled above stops
              // compilation here.
              static_assert(std::is_same_v<R, request::Propose>);
              const AgentSnapshot now = p.snapshot(false);
              if (!now.layout) throw agentFailure(kNoLayoutMessage);
              auto merged = LayoutMerge::merge(req.candidate, *now.layout, now.installedApps, now.profile);
              if (const auto* failure = std::get_if<LayoutMerge::Failure>(&merged)) throw agentFailure(rejected(*failure));
              std::string client = assistant_text::cleaned(req.client, kClientLimit);
              // A client name that cleans to nothing is shown as "AI assistant".
              if (client.empty()) client = "AI assistant";
              std::vector<std::string> rationale;
              // Entries that clean to empty are dropped but still count toward the eight, so fewer
              // lines may survive.
              for (std::size_t i = 0; i < req.rationale.size() && i < kRationaleLines; ++i) {
                std::string line = assistant_text::cleaned(req.rationale[i], kRationaleLimit);
                if (!line.empty()) rationale.push_back(std::move(line));
              }
              Proposal proposal{makeUUID(), Proposal::FromAssistant{std::move(client)},
                                std::move(std::get<Layout>(merged)), std::move(rationale), clock_()};
              // The callback runs synchronously before the acknowledgement is built; with no
              // callback, the proposal is still acknowledged with its id.
              if (onProposal_) onProposal_(proposal);
              return toJSONValue(ProposalAck{proposal.id});
            }
          },
          envelope.request);
      response = AgentResponse::success(id, std::move(result));
    } catch (const AgentFailure& f) {
      response = AgentResponse::failure(id, f.message());
    } catch (const std::exception& e) {
      response = AgentResponse::failure(id, std::string(kCouldNotReadPrefix) + describe(e));
    }
    return response.encode();
  } catch (...) {
    return std::string(kInternalErrorLine);
  }
}

}  // namespace gridloom
