// The log-book request of consoles: LIST replies with the log files of the tree, RETR queues
// their transfers on the download connection, DELE removes them and replies with the outcome.
#include <cstdio>
#include <iostream>

#include "JsonText.h"
#include "LogBook.h"
#include "TopsideLink.h"

void TopsideLink::handleLogBookControl(const IMC::LogBookControl& request) {
  // Only the last entry of the request is used. With no entries, the type is 0 and context and
  // text are empty.
  const IMC::LogBookEntry* last =
      request.msg.empty() ? nullptr : request.msg[request.msg.size() - 1];
  const unsigned type = last != nullptr ? last->type : 0u;
  const std::string context = last != nullptr ? last->context : std::string();
  const std::string text = last != nullptr ? last->text : std::string();
  // The request is printed before any check, so requests that are ignored are logged too.
  std::printf("server receive %s: %lf, %u, %u, %s\n", request.getName(), request.getTimeStamp(),
              unsigned(request.command), type, context.c_str());
  std::fflush(stdout);

  std::string root;
  m_MissionReader.GetValue("LogDir", root);
  // With no LogDir setting nothing is done and no reply is sent.
  if (root.empty()) return;
  // A slash is appended because listLogFiles cuts the root's length off each path and
  // DownloadFile::path joins root and relative with no separator.
  if (root.back() != '/') root += '/';
  if (type != IMC::LogBookEntry::LBET_INFO) return;
  // Command and context must both match: a DELE context sent with LBC_GET does nothing.
  if (request.command == IMC::LogBookControl::LBC_GET && context == "LIST") {
    logBookList(root, context);
  } else if (request.command == IMC::LogBookControl::LBC_GET && context == "RETR") {
    logBookRetrieve(root, text);
  } else if (request.command == IMC::LogBookControl::LBC_CLEAR && context == "DELE") {
    logBookDelete(root, text, context);
  }
}

void TopsideLink::logBookList(const std::string& root, const std::string& context) {
  topsidelink::LogFileNames names;
  // The kind keys are fixed; each name comes from a mission setting, and an empty name lists no
  // files.
  for (const auto& [kind, key] : {std::pair<const char*, const char*>{"auv", "AuvDataLog"},
                                  {"mission", "MissionHistoryLog"},
                                  {"command", "ClientCommandLog"},
                                  {"fault", "FaultLog"}}) {
    std::string name;
    m_MissionReader.GetValue(key, name);
    names.emplace_back(kind, name);
  }
  replyLogBook(context, jsontext::writeJsonText(topsidelink::listLogFiles(root, names)));
}

void TopsideLink::logBookRetrieve(const std::string& root, const std::string& text) {
  Json::Value document;
  std::vector<topsidelink::LogFileRequest> files;
  // A text that does not parse is logged on standard error, and nothing is queued or replied.
  if (!topsidelink::readLogRequest(text, document, files)) {
    std::cerr << "parsing json failure" << std::endl;
    return;
  }
  // Without a listener, RETR is dropped silently.
  if (!downloads.isListening()) return;
  for (const topsidelink::LogFileRequest& file : files)
    if (file.isConfined()) downloads.enqueue({root, file.relativePath()});
}

void TopsideLink::logBookDelete(const std::string& root, const std::string& text,
                                const std::string& context) {
  Json::Value document;
  std::vector<topsidelink::LogFileRequest> files;
  // A DELE text that does not parse gets no reply and deletes nothing.
  if (!topsidelink::readLogRequest(text, document, files)) return;
  replyLogBook(context,
               jsontext::writeJsonText(topsidelink::deleteLogFiles(root, document, files)));
}

void TopsideLink::replyLogBook(const std::string& context, const std::string& text) {
  IMC::LogBookControl reply;
  reply.command = IMC::LogBookControl::LBC_REPLY;
  IMC::LogBookEntry entry;
  entry.type = IMC::LogBookEntry::LBET_INFO;
  entry.context = context;
  entry.text = text;
  reply.msg.push_back(entry);
  size_t size = 0;
  // replyToConsoles reports the encoded size through its argument. If the reply does not fit, it
  // is sent again with the text "null", so the console still gets a reply in the same context; the
  // result of that second send is not checked.
  if (replyToConsoles(reply, size)) return;
  std::cerr << "LogBookControl reply too large (" << size << " bytes)" << std::endl;
  reply.msg.clear();
  entry.text = "null";
  reply.msg.push_back(entry);
  replyToConsoles(reply, size);
}
