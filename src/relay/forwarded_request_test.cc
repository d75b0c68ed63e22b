#include "relay/forwarded_request.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(ForwardedRequest, EncodesTheThreeMembersInOrder) {
  EXPECT_EQ(EncodeForwardedRequest({"A=1", "B=\"x\""}, "<doc>\n\t\\</doc>", "pw"),
            "{\"env\":[\"A=1\",\"B=\\\"x\\\"\"],\"message\":\"<doc>\\n\\t\\\\</doc>\","
            "\"password\":\"pw\"}");
  EXPECT_EQ(EncodeForwardedRequest({}, "", ""), "{\"env\":[],\"message\":\"\",\"password\":\"\"}");
}

TEST(ForwardedRequest, WhatIsEncodedIsReadBack) {
  const std::vector<std::string> env = {"PARAM_name=Иван \"Грозный\"", "X=\x01\x1f\r\n", "EMPTY=", "NOEQ"};
  const std::string message = "<?xml version=\"1.0\"?>\n<doc>\\ / \u2028 &amp; я</doc>";
  ForwardedRequest req;
  ASSERT_EQ(DecodeForwardedRequest(EncodeForwardedRequest(env, message, "p\"w"), &req),
            DecodeStatus::kOk);
  EXPECT_EQ(req.env, env);
  EXPECT_EQ(req.message, message);
  EXPECT_EQ(req.password, "p\"w");
  EXPECT_TRUE(req.has_env && req.has_message && req.has_password);
}

TEST(ForwardedRequest, DecodesWhatItCanAndFlagsTheRest) {
  struct Case {
    std::string body;
    DecodeStatus status;
    bool has_env, has_message, has_password;
    std::string password;
    std::vector<std::string> env;
  } cases[] = {
      {"", DecodeStatus::kNotAnObject, false, false, false, "", {}},
      {"nul", DecodeStatus::kNotAnObject, false, false, false, "", {}},
      {"[]", DecodeStatus::kNotAnObject, false, false, false, "", {}},
      {"5", DecodeStatus::kNotAnObject, false, false, false, "", {}},
      {"{\"password\":\"a\"", DecodeStatus::kNotAnObject, false, false, false, "", {}},
      {"{} x", DecodeStatus::kNotAnObject, false, false, false, "", {}},
      {"{\"password\":\"\xff\"}", DecodeStatus::kNotAnObject, false, false, false, "", {}},
      {" null ", DecodeStatus::kOk, false, false, false, "", {}},
      {"{}", DecodeStatus::kOk, false, false, false, "", {}},
      {"{\"password\":1,\"message\":null,\"env\":{\"A\":\"1\"}}", DecodeStatus::kOk, false, false,
       false, "", {}},
      {"{\"env\":[\"A=1\",\"B\"],\"other\":[1,{\"x\":2}]}", DecodeStatus::kOk, true, false, false, "",
       {"A=1", "B"}},
      {"{\"env\":[\"A=1\",true]}", DecodeStatus::kEnvNotStrings, true, false, false, "", {}},
      {"{\"env\":[[\"A=1\"]],\"password\":\"p\"}", DecodeStatus::kEnvNotStrings, true, false, true,
       "p", {}},
      // The last of a repeated member counts; keys may be escaped.
      {"{\"password\":\"a\",\"pass\\u0077ord\":\"b\"}", DecodeStatus::kOk, false, false, true, "b",
       {}},
      {"{\"password\":\"a\",\"password\":7}", DecodeStatus::kOk, false, false, false, "", {}},
      {"{\"env\":[1],\"env\":[\"A=\\u0041\"]}", DecodeStatus::kOk, true, false, false, "", {"A=A"}},
      // Names are matched exactly.
      {"{\"Password\":\"a\",\"password \":\"b\"}", DecodeStatus::kOk, false, false, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ForwardedRequest req;
    req.password = "stale";
    EXPECT_EQ(DecodeForwardedRequest(c.body, &req), c.status);
    if (c.status == DecodeStatus::kNotAnObject) continue;
    EXPECT_EQ(req.has_env, c.has_env);
    EXPECT_EQ(req.has_message, c.has_message);
    EXPECT_EQ(req.has_password, c.has_password);
    EXPECT_EQ(req.password, c.password);
    EXPECT_EQ(req.env, c.env);
  }
}

}  // namespace
}  // namespace qx
