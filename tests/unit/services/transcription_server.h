/*
 * Runs an HTTP server inside the test process, so client code can upload to it and the test can
 * then look at what arrived. A test may set a reply first, points the client at base_url(), and
 * reads uploads() after the client returns. Requests and test calls meet in the reply and the
 * upload list, both guarded by one mutex.
 */
#pragma once

// A local speech-to-text endpoint that records what it receives and answers with a canned reply.

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace sonorix::services::testing {

struct ReceivedPart {
  std::string name;
  std::string file_name;
  std::string content_type;
  std::string content;
};

struct ReceivedUpload {
  std::string authorization;
  std::vector<ReceivedPart> parts;  // in the order the server parsed them
  // The client's own port, which lets a test compare the connections that two uploads came over.
  int remote_port = 0;
};

struct CannedReply {
  int status = 200;
  std::string body = R"({"text":"ok"})";
  std::string content_type = "application/json";
};

class TranscriptionServer {
 public:
  void answer_with(CannedReply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  // Returns a copy made under the lock, so the caller can go through it while further requests
  // arrive.
  std::vector<ReceivedUpload> uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
  }
  std::string base_url() const { return server_.base_url(); }

 private:
  void handle(const httplib::Request& request, httplib::Response& response,
              const httplib::ContentReader& reader) {
    ReceivedUpload upload;
    upload.authorization = request.get_header_value("Authorization");
    upload.remote_port = request.remote_port;
    if (request.is_multipart_form_data()) {
      // The reader calls the first callback at the start of a part and the second for its bytes,
      // possibly in several pieces. That order is why back() always has a part to append to.
      // Returning true keeps the reading going.
      reader(
          [&upload](const httplib::MultipartFormData& part) {
            upload.parts.push_back({part.name, part.filename, part.content_type, ""});
            return true;
          },
          [&upload](const char* data, std::size_t length) {
            upload.parts.back().content.append(data, length);
            return true;
          });
    }
    // Locked only once the body has been read, so a slow upload holds up neither the test nor
    // other requests. The upload is stored before the reply goes out, so a client that has its
    // answer will find it in uploads().
    std::lock_guard lock(mutex_);
    uploads_.push_back(std::move(upload));
    response.status = reply_.status;
    if (!reply_.body.empty()) response.set_content(reply_.body, reply_.content_type.c_str());
  }

  mutable std::mutex mutex_;
  CannedReply reply_;
  std::vector<ReceivedUpload> uploads_;
  // Declared last because its handler uses the members above: they are built before it and
  // destroyed after it.
  sonorix::testing::LocalHttpServer server_{[this](httplib::Server& server) {
    server.Post(
        "/v1/audio/transcriptions",
        httplib::Server::HandlerWithContentReader(
            [this](const httplib::Request& request, httplib::Response& response,
                   const httplib::ContentReader& reader) { handle(request, response, reader); }));
  }};
};

}  // namespace sonorix::services::testing
