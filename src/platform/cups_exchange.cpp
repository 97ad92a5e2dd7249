/*
 * Talks to a CUPS server in three separate exchanges: finding a queue that can print, sending a
 * text as a job, and looking for a job by name. Each opens its own Connection, which carries the
 * time limit, builds an IPP request and has answer_of reduce the response to Yes, No or NoAnswer.
 * No is a definite refusal, while NoAnswer leaves the outcome open. That difference lets a caller
 * decide whether a printout may be sent again.
 */
#include "platform/cups_exchange.h"

#include <cups/cups.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace kovir::cups {

namespace {
using Clock = std::chrono::steady_clock;

// Every exchange is over within about this time, whatever the server does.
constexpr auto kExchangeTime = std::chrono::seconds(3);
// The connection attempt may use up the whole exchange time: deadline_ is set before connecting
// starts, so a connection made after 2 seconds leaves about 1 second for the rest.
constexpr int kConnectMs = 3000;
// How often a wait on the connection asks whether the exchange is still in time.
constexpr double kWaitSeconds = 0.25;
// What is asked of a printer and of its jobs.
constexpr const char* kPrinterAttributes[] = {"printer-state", "printer-is-accepting-jobs"};
constexpr const char* kJobAttributes[] = {"job-name", "job-state"};

// libcups calls this each time a wait of kWaitSeconds runs out: 1 means wait on, 0 gives up. An
// exchange can therefore overrun its deadline by about a quarter of a second.
int still_in_time(http_t*, void* deadline) {
  return Clock::now() < *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
}

// No password is ever asked for: libcups would ask on the terminal and wait for ever.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// One connection with one deadline, made anew for each exchange. It must stay where it was
// constructed, because libcups keeps the address of deadline_. Test it with operator bool before
// use, as connecting can fail.
class Connection {
 public:
  Connection() {
    cupsSetPasswordCB2(no_password, nullptr);
    http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             kConnectMs, nullptr));
    if (http_) httpSetTimeout(http_.get(), kWaitSeconds, still_in_time, &deadline_);
  }
  http_t* get() const { return http_.get(); }
  explicit operator bool() const { return http_ != nullptr; }

 private:
  // Declared before http_, so it is set before the connection is tried and is still there while
  // the connection is closed.
  Clock::time_point deadline_ = Clock::now() + kExchangeTime;
  std::unique_ptr<http_t, HttpClose> http_;
};

// The successful IPP statuses are the lowest numbers, so one comparison covers them. The listed
// errors are refusals that settle the matter; others, such as a busy server, count as NoAnswer.
Answer answer_of(ipp_t* response) {
  if (response == nullptr) return Answer::NoAnswer;
  const ipp_status_t status = ippGetStatusCode(response);
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return Answer::Yes;
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
    case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES:
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
      return Answer::No;
    default:
      return Answer::NoAnswer;
  }
}

// localhost is only part of the printer's name in the request; the connection itself goes to
// cupsServer(). The queue name is percent-coded where a URI needs it.
std::string printer_uri(const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  return uri;
}

Ipp request_for(ipp_op_t operation, const std::string& queue) {
  Ipp request(ippNewRequest(operation));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               printer_uri(queue).c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

// A missing attribute counts as no.
bool is_yes(ipp_attribute_t* attribute) {
  return attribute != nullptr && ippGetBoolean(attribute, 0) != 0;
}
}  // namespace

ReadyQueue find_ready_queue(const std::string& queue) {
  const Connection http;
  if (!http) return {};
  ReadyQueue found;
  found.name = queue;
  if (found.name.empty()) {
    // A null name can mean that there is no default printer or that the question failed; the last
    // error tells the two apart.
    const char* default_name = cupsGetDefault2(http.get());
    if (default_name == nullptr) {
      found.answer = cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ||
                             cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND
                         ? Answer::No
                         : Answer::NoAnswer;
      return found;
    }
    found.name = default_name;
  }
  Ipp request = request_for(IPP_OP_GET_PRINTER_ATTRIBUTES, found.name);
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                nullptr, kPrinterAttributes);
  // cupsDoRequest frees the request itself, so ownership is released to it; keeping it here would
  // free it twice.
  const Ipp response(cupsDoRequest(http.get(), request.release(), "/"));
  found.answer = answer_of(response.get());
  if (found.answer != Answer::Yes) return found;
  ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* accepting =
      ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  // A queue can answer and still be unable to print. Idle and processing pass; stopped, not
  // accepting jobs, or telling no state does not.
  if (state == nullptr || ippGetInteger(state, 0) == IPP_PSTATE_STOPPED || !is_yes(accepting)) {
    found.answer = Answer::No;
  }
  return found;
}

Sent print_job(const std::string& queue, const std::string& job_name, const std::string& text) {
  const Connection http;
  if (!http) return {};
  const Ipp request = request_for(IPP_OP_PRINT_JOB, queue);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
               job_name.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               CUPS_FORMAT_TEXT);
  const std::string resource = "/printers/" + queue;
  Sent sent;
  // The length is that of the whole request: its attributes, then the document.
  const std::size_t length = ippLength(request.get()) + text.size();
  // Unlike cupsDoRequest, this leaves the request with its owner. CONTINUE is the server's word
  // that the document may follow.
  if (cupsSendRequest(http.get(), request.get(), resource.c_str(), length) !=
      HTTP_STATUS_CONTINUE) {
    return sent;
  }
  if (cupsWriteRequestData(http.get(), text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
    return sent;
  }
  // Set before the response is awaited: from here on, silence no longer means that nothing was
  // printed. CupsPrinter then asks has_job before it sends the text again.
  sent.whole_request_sent = true;
  const Ipp response(cupsGetResponse(http.get(), resource.c_str()));
  sent.answer = answer_of(response.get());
  return sent;
}

// Looks the job up by name, since a job whose response was lost has no known number. The name must
// therefore be unique, as CupsPrinter makes it from the process, the time and a counter.
Answer has_job(const std::string& queue, const std::string& job_name) {
  const Connection http;
  if (!http) return Answer::NoAnswer;
  Ipp request = request_for(IPP_OP_GET_JOBS, queue);
  // Finished jobs are asked for too, because a short printout may be done before anyone looks.
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                nullptr, kJobAttributes);
  const Ipp response(cupsDoRequest(http.get(), request.release(), "/"));
  const Answer answer = answer_of(response.get());
  if (answer != Answer::Yes) return answer;
  // The jobs follow one another, each as a group of attributes.
  bool named = false;
  int state = 0;
  // A cancelled or aborted job does not count as arrived. A job that tells no state does, as state
  // is then still 0.
  const auto job_done = [&] {
    return named && state != IPP_JSTATE_CANCELED && state != IPP_JSTATE_ABORTED;
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a != nullptr;
       a = ippNextAttribute(response.get())) {
    if (ippGetName(a) == nullptr) {  // the end of one job's group
      if (job_done()) return Answer::Yes;
      named = false;
      state = 0;
      continue;
    }
    if (std::strcmp(ippGetName(a), "job-name") == 0) {
      const char* name = ippGetString(a, 0, nullptr);
      named = name != nullptr && job_name == name;
    } else if (std::strcmp(ippGetName(a), "job-state") == 0) {
      state = ippGetInteger(a, 0);
    }
  }
  // The last group need not be followed by a separator, so its job is checked once more after the
  // loop.
  return job_done() ? Answer::Yes : Answer::No;
}

}  // namespace kovir::cups
