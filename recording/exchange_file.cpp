// One exchange's file: its JSON text, written and read, and the body's base64 form.
#include "exchange.h"

#include <json/json.h>

#include <cstdio>
#include <memory>

namespace tavro_recording
{
namespace
{
// Turns an exchange into the JSON text of its file and back, and gives that file its name. On the
// way out, the body is tested as UTF-8 and stored either as a string or in base64; on the way in,
// the parsed members are checked one by one and a base64 body is decoded again. The functions
// share no state but the constant alphabet, so calls need no order. Bad input shows as a false
// return or an empty string.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
  // The index in the alphabet is the six-bit value; '=' is not among the 64, so it gives -1 and
  // padding must be handled by the caller.
  for (int i = 0; i < 64; ++i)
    if (kAlphabet[i] == c)
      return i;
  return -1;
}

// A file name part of the function: letters, digits, '_' and '-'; anything else becomes '_'.
std::string NamePart(const std::string& function)
{
  // The cut to 40 bytes bounds the file name's length. Different functions can end as the same
  // part, "a/b" and "a_b" for instance; the number in front keeps their files apart.
  std::string name = function.empty() ? "_" : function.substr(0, 40);
  for (char& c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      c = '_';
  return name;
}

// Reads an optional text: a missing or null member is "" and leaves ok as it was, another type is
// "" and clears ok. Since ok is never set back to true, one check after several calls covers them
// all.
std::string MemberText(const Json::Value& root, const char* name, bool& ok)
{
  const Json::Value& value = root[name];
  if (value.isNull())
    return "";
  ok = ok && value.isString();
  return value.isString() ? value.asString() : "";
}
} // namespace

std::string Base64Encode(const std::string& bytes)
{
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3)
  {
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // rest of the group.
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size())
      group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    // A last group of one or two bytes is filled with '='. The single byte "M" (0x4D) gives the
    // values 19 and 16, so "TQ==".
    text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return text;
}

bool Base64Decode(const std::string& text, std::string& bytes)
{
  // Cleared first, so text and bytes must be different strings; after a false return, bytes may
  // hold the groups decoded so far.
  bytes.clear();
  if (text.size() % 4 != 0)
    return false;
  for (size_t i = 0; i < text.size(); i += 4)
  {
    const bool last = i + 4 == text.size();
    // Padding counts in the last group alone, and at most two characters of it; an '=' anywhere
    // else reaches Base64Value and fails the text.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    unsigned group = 0;
    for (int k = 0; k < 4; ++k)
    {
      const int value = k >= 4 - pad ? 0 : Base64Value(text[i + k]);
      if (value < 0)
        return false;
      group = group << 6 | static_cast<unsigned>(value);
    }
    // Four six-bit values make 24 bits, so the top byte needs no mask; each '=' drops one byte
    // from the end.
    bytes += static_cast<char>(group >> 16);
    if (pad < 2)
      bytes += static_cast<char>((group >> 8) & 255);
    if (pad < 1)
      bytes += static_cast<char>(group & 255);
  }
  return true;
}

bool IsUtf8Text(const std::string& bytes)
{
  for (size_t i = 0; i < bytes.size();)
  {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t more = 0;
    unsigned code = 0;
    if (lead == 0)
      return false;
    if (lead < 0x80)
      more = 0, code = lead;
    else if (lead >= 0xC2 && lead <= 0xDF)
      more = 1, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
      more = 2, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
      more = 3, code = lead & 0x07;
    else
      return false;
    // A sequence cut off by the end of the text is refused here, before its following bytes are
    // read.
    if (i + more >= bytes.size())
      return false;
    for (size_t k = 1; k <= more; ++k)
    {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      // Each following byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

// Written member by member, so that a reader finds them in the order of the exchange: what
// was asked, then what came back, the body last.
std::string ExchangeJson(const Exchange& exchange)
{
  Json::StreamWriterBuilder writer;
  // Without indentation jsoncpp writes each value on one line; the line breaks between members are
  // added by hand below.
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  const auto text = [&writer](const Json::Value& value)
  { return Json::writeString(writer, value); };
  // Joined by hand because a Json::Value object sorts its keys and holds each once, which would
  // lose the request's order and its repeated parameters.
  std::string params;
  for (const auto& [key, value] : exchange.params)
    params += (params.empty() ? "" : ", ") + text(key) + ": " + text(value);
  std::string json = "{\n  \"exchange\": " + std::to_string(exchange.number) +
                     ",\n  \"function\": " + text(exchange.function) + ",\n  \"params\": {" +
                     params + "}";
  const auto member = [&json, &text](const char* name, const Json::Value& value)
  { json += ",\n  \"" + std::string(name) + "\": " + text(value); };
  // Left out when no cookie was sent, so that an empty Cookie header stays distinct from none.
  if (exchange.cookie)
    member("cookie", *exchange.cookie);
  member("status", exchange.status);
  if (!exchange.error.empty())
    member("error", exchange.error);
  if (!exchange.contentType.empty())
    member("content_type", exchange.contentType);
  if (!exchange.location.empty())
    member("location", exchange.location);
  if (IsUtf8Text(exchange.body))
    member("body", exchange.body);
  else
    member("body_base64", Base64Encode(exchange.body));
  return json + "\n}\n";
}

bool ParseJson(const std::string& text, Json::Value& root)
{
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

std::string HandedOutSessionId(const std::string& body)
{
  Json::Value root;
  // The object test comes first because jsoncpp does not allow a lookup by name in an array or a
  // plain value.
  if (!ParseJson(body, root) || !root.isObject())
    return "";
  const Json::Value& sid = root["sid"];
  return sid.isString() || sid.isIntegral() ? sid.asString() : "";
}

bool ParseExchange(const std::string& text, Exchange& exchange, std::string& error)
{
  Json::Value root;
  if (!ParseJson(text, root) || !root.isObject())
  {
    error = "not a JSON object";
    return false;
  }
  bool ok = root["exchange"].isInt() && root["status"].isInt() && root["function"].isString() &&
            (root["params"].isNull() || root["params"].isObject());
  // Starts from defaults, so nothing of an earlier exchange stays where the file lacks a member.
  exchange = Exchange();
  exchange.number = ok ? root["exchange"].asInt() : 0;
  exchange.status = ok ? root["status"].asInt() : 0;
  exchange.function = MemberText(root, "function", ok);
  for (const std::string& key : root["params"].getMemberNames())
  {
    ok = ok && root["params"][key].isString();
    exchange.params.emplace_back(key, root["params"][key].asString());
  }
  if (root.isMember("cookie"))
    exchange.cookie = MemberText(root, "cookie", ok);
  exchange.contentType = MemberText(root, "content_type", ok);
  exchange.location = MemberText(root, "location", ok);
  exchange.error = MemberText(root, "error", ok);
  exchange.body = MemberText(root, "body", ok);
  // When present, this replaces whatever "body" gave. A value that is not a string decodes as
  // empty text, but ok is already false by then.
  if (root.isMember("body_base64") &&
      !Base64Decode(MemberText(root, "body_base64", ok), exchange.body))
    ok = false;
  if (!ok)
    error = "an exchange needs \"exchange\", \"function\" and \"status\", and texts elsewhere";
  return ok;
}

std::string ExchangeFileName(const Exchange& exchange)
{
  char number[16];
  // Zero-padded to four digits so that names sort by number: 12 gives "0012". Larger numbers take
  // more digits, and 16 bytes hold any 32-bit int.
  std::snprintf(number, sizeof number, "%04d", exchange.number);
  return std::string(number) + "-" + NamePart(exchange.function) + ".json";
}
} // namespace tavro_recording
