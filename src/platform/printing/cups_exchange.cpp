/*
 * Asks a CUPS print server three things over IPP: whether a queue can take a job, to print a text,
 * and whether a job of a given name is on a queue. Each exchange makes sure that libcups is
 * loaded, opens a connection of its own with its own deadline, builds a request that names the
 * queue, and sorts the response into yes, no or no answer. The table of libcups functions is
 * shared by all three and must be checked as loaded before anything is called through it. Where an
 * exchange cannot go on, it returns early with the reason in words.
 */
#include "platform/printing/cups_exchange.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/printing/shared_library.h"

namespace kovir::cups {

namespace {
using Clock = std::chrono::steady_clock;

// Every exchange is over within about this time, whatever the server does.
constexpr auto kExchangeTime = std::chrono::seconds(3);
// The connect needs a limit of its own, in milliseconds: the callback that watches the deadline is
// set only once there is a connection.
constexpr int kConnectMs = 3000;
// How often a wait on the connection asks whether the exchange is still in time.
constexpr double kWaitSeconds = 0.25;
// What is asked of a printer and of its jobs.
constexpr const char* kPrinterAttributes[] = {"printer-state", "printer-is-accepting-jobs"};
// Both lists are passed to libcups with a count of 2 written out at the call, so a name added here
// needs that count raised too.
constexpr const char* kJobAttributes[] = {"job-name", "job-state"};

// libcups, opened at the first exchange (with the TLS, Kerberos and service-discovery libraries
// it pulls in, loading it would cost every start of the program).
struct Cups {
  // Stays the first member: members are initialised in the order they are declared, and every
  // pointer below is looked up through it.
  SharedLibrary library{"libcups.so.2"};
  // decltype takes only the type from cups.h and calls nothing, so these lines do not make the
  // program link against libcups, yet each pointer has the signature that the header declares.
  decltype(&::cupsSetPasswordCB2) cups_set_password_cb2 =
      library.function<decltype(::cupsSetPasswordCB2)>("cupsSetPasswordCB2");
  decltype(&::httpConnect2) http_connect2 =
      library.function<decltype(::httpConnect2)>("httpConnect2");
  decltype(&::cupsServer) cups_server = library.function<decltype(::cupsServer)>("cupsServer");
  decltype(&::ippPort) ipp_port = library.function<decltype(::ippPort)>("ippPort");
  decltype(&::cupsEncryption) cups_encryption =
      library.function<decltype(::cupsEncryption)>("cupsEncryption");
  decltype(&::httpSetTimeout) http_set_timeout =
      library.function<decltype(::httpSetTimeout)>("httpSetTimeout");
  decltype(&::httpClose) http_close = library.function<decltype(::httpClose)>("httpClose");
  decltype(&::ippDelete) ipp_delete = library.function<decltype(::ippDelete)>("ippDelete");
  decltype(&::ippGetStatusCode) ipp_get_status_code =
      library.function<decltype(::ippGetStatusCode)>("ippGetStatusCode");
  decltype(&::httpAssembleURIf) http_assemble_uri_f =
      library.function<decltype(::httpAssembleURIf)>("httpAssembleURIf");
  decltype(&::ippNewRequest) ipp_new_request =
      library.function<decltype(::ippNewRequest)>("ippNewRequest");
  decltype(&::ippAddString) ipp_add_string =
      library.function<decltype(::ippAddString)>("ippAddString");
  decltype(&::cupsUser) cups_user = library.function<decltype(::cupsUser)>("cupsUser");
  decltype(&::ippGetBoolean) ipp_get_boolean =
      library.function<decltype(::ippGetBoolean)>("ippGetBoolean");
  decltype(&::cupsGetDefault2) cups_get_default2 =
      library.function<decltype(::cupsGetDefault2)>("cupsGetDefault2");
  decltype(&::cupsLastError) cups_last_error =
      library.function<decltype(::cupsLastError)>("cupsLastError");
  decltype(&::cupsLastErrorString) cups_last_error_string =
      library.function<decltype(::cupsLastErrorString)>("cupsLastErrorString");
  decltype(&::ippAddStrings) ipp_add_strings =
      library.function<decltype(::ippAddStrings)>("ippAddStrings");
  decltype(&::cupsDoRequest) cups_do_request =
      library.function<decltype(::cupsDoRequest)>("cupsDoRequest");
  decltype(&::ippFindAttribute) ipp_find_attribute =
      library.function<decltype(::ippFindAttribute)>("ippFindAttribute");
  decltype(&::ippGetInteger) ipp_get_integer =
      library.function<decltype(::ippGetInteger)>("ippGetInteger");
  decltype(&::ippLength) ipp_length = library.function<decltype(::ippLength)>("ippLength");
  decltype(&::cupsSendRequest) cups_send_request =
      library.function<decltype(::cupsSendRequest)>("cupsSendRequest");
  decltype(&::cupsWriteRequestData) cups_write_request_data =
      library.function<decltype(::cupsWriteRequestData)>("cupsWriteRequestData");
  decltype(&::cupsGetResponse) cups_get_response =
      library.function<decltype(::cupsGetResponse)>("cupsGetResponse");
  decltype(&::ippFirstAttribute) ipp_first_attribute =
      library.function<decltype(::ippFirstAttribute)>("ippFirstAttribute");
  decltype(&::ippNextAttribute) ipp_next_attribute =
      library.function<decltype(::ippNextAttribute)>("ippNextAttribute");
  decltype(&::ippGetName) ipp_get_name = library.function<decltype(::ippGetName)>("ippGetName");
  decltype(&::ippGetString) ipp_get_string =
      library.function<decltype(::ippGetString)>("ippGetString");
};

const Cups& api() {
  // Opened once, by whichever exchange comes first, and never destroyed: an exchange may still
  // run on its own thread while the program ends.
  static const Cups& cups = *new Cups;
  return cups;
}

// Whether libcups could be opened; the first time it could not, says why on stderr (every
// exchange then finds no print server).
bool cups_loaded() {
  // The result is kept for the whole run, so a libcups that becomes available later is not noticed
  // until the program starts again.
  static const bool loaded = [] {
    if (!api().library.complete())
      std::fprintf(stderr, "kovir: %s\n", api().library.error().c_str());
    return api().library.complete();
  }();
  return loaded;
}

// libcups calls this each time a wait of kWaitSeconds runs out: 1 lets it wait on, 0 makes it give
// up. With a deadline at 3 s and a look every 0.25 s, a silent server may hold a wait about a
// quarter of a second past the deadline.
int still_in_time(http_t*, void* deadline) {
  return Clock::now() < *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
}

// No password is ever asked for: libcups would ask on the terminal and wait for ever.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

// The deleters go through the table like every other call. unique_ptr runs them for non-null
// pointers only, so an empty one never reaches libcups.
struct HttpClose {
  void operator()(http_t* http) const { api().http_close(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { api().ipp_delete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// One connection for one exchange. libcups keeps the address of `deadline_`, so the object must
// stay where it was made: the exchanges hold it as a const local, which cannot be moved from.
class Connection {
 public:
  Connection() {
    // libcups keeps the password callback for each thread separately, so it is set with each
    // connection, on the thread that will use it.
    api().cups_set_password_cb2(no_password, nullptr);
    // AF_UNSPEC allows IPv4 and IPv6 alike; the 1 asks for a blocking connection, whose waits the
    // timeout callback then bounds.
    http_.reset(api().http_connect2(api().cups_server(), api().ipp_port(), nullptr, AF_UNSPEC,
                                    api().cups_encryption(), 1, kConnectMs, nullptr));
    if (http_) api().http_set_timeout(http_.get(), kWaitSeconds, still_in_time, &deadline_);
  }
  http_t* get() const { return http_.get(); }
  explicit operator bool() const { return http_ != nullptr; }

 private:
  // Declared before `http_`, so the clock starts before the connect (one that takes 2 s leaves
  // about 1 s for the rest), and the deadline still exists while the connection is being closed.
  Clock::time_point deadline_ = Clock::now() + kExchangeTime;
  std::unique_ptr<http_t, HttpClose> http_;
};

// Why the print server could not be reached, or why it said no.
std::string no_server() {
  // The load is checked first, because asking for the server's name is itself a call into libcups.
  if (!cups_loaded()) return api().library.error();
  return std::string("no print server answers at ") + api().cups_server();
}
// Adds what libcups last said, if anything. That text belongs to the latest request, so this has
// to be called before another one is made.
std::string refusal(const char* what) {
  const char* said = api().cups_last_error_string();
  return std::string(what) + (said != nullptr && *said != '\0' ? std::string(": ") + said : "");
}

// Yes for the success codes, which are the lowest: 0x0001, attributes ignored or substituted,
// still counts. No is for the listed codes, where the server turned down this very request. The
// rest, such as server-error-busy (0x0507), tell nothing about the queue or the job and count as
// no answer, as does a null response.
Answer answer_of(ipp_t* response) {
  if (response == nullptr) return Answer::NoAnswer;
  const ipp_status_t status = api().ipp_get_status_code(response);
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

std::string printer_uri(const std::string& queue) {
  char uri[HTTP_MAX_URI];
  // The coding flag escapes characters that a URI cannot hold, so a space in a queue's name
  // becomes %20.
  api().http_assemble_uri_f(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                            api().ipp_port(), "/printers/%s", queue.c_str());
  return uri;
}

// IPP wants the charset and language first, which ippNewRequest puts in, and then the target's
// URI; callers add their own attributes after these. The caller owns the request until it releases
// it.
Ipp request_for(ipp_op_t operation, const std::string& queue) {
  Ipp request(api().ipp_new_request(operation));
  api().ipp_add_string(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                       printer_uri(queue).c_str());
  api().ipp_add_string(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                       nullptr, api().cups_user());
  return request;
}

// A missing attribute counts as no, so a printer that does not say it accepts jobs is not used.
bool is_yes(ipp_attribute_t* attribute) {
  return attribute != nullptr && api().ipp_get_boolean(attribute, 0) != 0;
}
}  // namespace

// An empty `queue` means the default printer. `name` in the result is the queue actually asked
// about, or empty when no default was found.
ReadyQueue find_ready_queue(const std::string& queue) {
  if (!cups_loaded()) return {Answer::NoAnswer, queue, no_server()};
  const Connection http;
  if (!http) return {Answer::NoAnswer, queue, no_server()};
  ReadyQueue found;
  found.name = queue;
  if (found.name.empty()) {
    const char* default_name = api().cups_get_default2(http.get());
    if (default_name == nullptr) {
      // A null name has two meanings: the server answered and has no default, or the question
      // itself failed. Only the first sets `no_default`; the last error tells them apart.
      const bool none = api().cups_last_error() <= IPP_STATUS_OK_EVENTS_COMPLETE ||
                        api().cups_last_error() == IPP_STATUS_ERROR_NOT_FOUND;
      found.answer = none ? Answer::No : Answer::NoAnswer;
      found.why = none ? "the print server has no default printer" : no_server();
      found.no_default = none;
      return found;
    }
    found.name = default_name;
  }
  Ipp request = request_for(IPP_OP_GET_PRINTER_ATTRIBUTES, found.name);
  api().ipp_add_strings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                        2, nullptr, kPrinterAttributes);
  // cupsDoRequest frees the request whether or not it succeeds, so it is released to it; keeping
  // it here would free it twice.
  const Ipp response(api().cups_do_request(http.get(), request.release(), "/"));
  found.answer = answer_of(response.get());
  if (found.answer == Answer::No) {
    found.why = api().cups_last_error() == IPP_STATUS_ERROR_NOT_FOUND
                    ? "the print server has no queue " + found.name
                    : refusal(("the queue " + found.name + " cannot be used").c_str());
  }
  if (found.answer == Answer::NoAnswer) {
    found.why = response ? refusal("the print server failed") : no_server();
  }
  if (found.answer != Answer::Yes) return found;
  ipp_attribute_t* state = api().ipp_find_attribute(response.get(), "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* accepting =
      api().ipp_find_attribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  // A printer that gives no state is treated as stopped. This is tested before the accepting flag,
  // so a queue that is stopped and also refuses jobs is reported as stopped.
  if (state == nullptr || api().ipp_get_integer(state, 0) == IPP_PSTATE_STOPPED) {
    found.answer = Answer::No;
    found.why = "the queue " + found.name + " is stopped";
  } else if (!is_yes(accepting)) {
    found.answer = Answer::No;
    found.why = "the queue " + found.name + " refuses jobs";
  }
  return found;
}

Sent print_job(const std::string& queue, const std::string& job_name, const std::string& text) {
  if (!cups_loaded()) return {Answer::NoAnswer, false, no_server()};
  const Connection http;
  if (!http) return {Answer::NoAnswer, false, no_server()};
  // Kept, not released: unlike cupsDoRequest, cupsSendRequest leaves the request with its caller.
  const Ipp request = request_for(IPP_OP_PRINT_JOB, queue);
  api().ipp_add_string(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                       job_name.c_str());
  api().ipp_add_string(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format",
                       nullptr, CUPS_FORMAT_TEXT);
  const std::string resource = "/printers/" + queue;
  Sent sent;
  // Set ahead for the two early returns below; once the request is out, a No or a missing answer
  // replaces it.
  sent.why = "the job could not be sent: " + no_server();
  // The length is that of the whole request: its attributes, then the document.
  const std::size_t length = api().ipp_length(request.get()) + text.size();
  // HTTP_STATUS_CONTINUE means that the server is ready for more. With any other status the
  // document is not sent.
  if (api().cups_send_request(http.get(), request.get(), resource.c_str(), length) !=
      HTTP_STATUS_CONTINUE) {
    return sent;
  }
  if (api().cups_write_request_data(http.get(), text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
    return sent;
  }
  // Set only once the whole text has been handed over. From here on a missing answer no longer
  // means that there is no job: the server may have taken it, and sending it again could print it
  // twice.
  sent.whole_request_sent = true;
  const Ipp response(api().cups_get_response(http.get(), resource.c_str()));
  sent.answer = answer_of(response.get());
  if (sent.answer == Answer::No)
    sent.why = refusal(("the queue " + queue + " refused the job").c_str());
  if (sent.answer == Answer::NoAnswer) {
    sent.why = response ? refusal("the print server failed on the job")
                        : "the print server took the job but gave no answer";
  }
  return sent;
}

// Yes when some job of exactly this name is waiting, printing or finished. Canceled and aborted
// jobs do not count, but the search goes on past them: with one canceled and one completed job of
// the name, the answer is Yes.
Found has_job(const std::string& queue, const std::string& job_name) {
  if (!cups_loaded()) return {Answer::NoAnswer, no_server()};
  const Connection http;
  if (!http) return {Answer::NoAnswer, no_server()};
  Ipp request = request_for(IPP_OP_GET_JOBS, queue);
  api().ipp_add_string(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                       "all");
  api().ipp_add_strings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                        2, nullptr, kJobAttributes);
  const Ipp response(api().cups_do_request(http.get(), request.release(), "/"));
  const Answer answer = answer_of(response.get());
  if (answer == Answer::NoAnswer) {
    return {answer, response ? refusal("the print server failed to list its jobs") : no_server()};
  }
  if (answer != Answer::Yes) return {answer, ""};
  // The jobs follow one another, each as a group of attributes.
  bool named = false;
  // 0 is no IPP job state, so a job with the right name but no state given counts as found.
  int state = 0;
  const auto job_done = [&] {
    return named && state != IPP_JSTATE_CANCELED && state != IPP_JSTATE_ABORTED;
  };
  // Name and state may come in either order, so a job is judged only at the end of its group,
  // which libcups marks with a nameless attribute. The response's opening group has no job-name
  // and so never matches.
  for (ipp_attribute_t* a = api().ipp_first_attribute(response.get()); a != nullptr;
       a = api().ipp_next_attribute(response.get())) {
    if (api().ipp_get_name(a) == nullptr) {  // the end of one job's group
      if (job_done()) return {Answer::Yes, ""};
      named = false;
      state = 0;
      continue;
    }
    if (std::strcmp(api().ipp_get_name(a), "job-name") == 0) {
      const char* name = api().ipp_get_string(a, 0, nullptr);
      named = name != nullptr && job_name == name;
    } else if (std::strcmp(api().ipp_get_name(a), "job-state") == 0) {
      state = api().ipp_get_integer(a, 0);
    }
  }
  // The last job has no separator after it, so it is judged here.
  return {job_done() ? Answer::Yes : Answer::No, ""};
}

}  // namespace kovir::cups
