#include "service/update/update_signature.h"

#include <gtest/gtest.h>

#include <fstream>

#include "service/update/update_settings.h"
#include "service/update/update_signer.h"
#include "support/test_paths.h"

namespace {

bool Verifies(const std::string& publicHex, const std::string& data, const std::string& signature) {
  vm::TUpdateSignature check(publicHex);
  // In two pieces, as blocks arrive.
  check.Add(data.data(), data.size() / 2);
  check.Add(data.data() + data.size() / 2, data.size() - data.size() / 2);
  return check.Verify(signature);
}

TEST(UpdateSignature, OnlyTheMakersSignatureOfTheSameBytesPasses) {
  const std::string file = vmtest::ScratchDir("update-signature") + "payload.bin";
  const std::string data(200 * 1024 + 7, 'v');
  std::ofstream(file, std::ios::binary) << data;
  const auto maker = vm::MakeUpdateKeyPair();
  const auto stranger = vm::MakeUpdateKeyPair();
  ASSERT_TRUE(maker && stranger);
  const std::string signature = vm::SignUpdateFile(maker->Secret, file);
  ASSERT_EQ(signature.size(), vm::TUpdateSignature::kSignatureSize);

  EXPECT_TRUE(Verifies(maker->PublicHex, data, signature));
  EXPECT_FALSE(Verifies(stranger->PublicHex, data, signature));
  EXPECT_FALSE(Verifies(maker->PublicHex, data.substr(1), signature));
  std::string flipped = signature;
  flipped[10] ^= 1;
  EXPECT_FALSE(Verifies(maker->PublicHex, data, flipped));
  EXPECT_FALSE(Verifies(maker->PublicHex, data, signature.substr(0, 63)));
  EXPECT_FALSE(Verifies("not a key", data, signature));
  EXPECT_TRUE(vm::SignUpdateFile(maker->Secret, file + ".missing").empty());
}

TEST(UpdateSignature, TheDefaultKeyIsAPublicKey) {
  EXPECT_TRUE(vm::TUpdateSignature(vm::kUpdateKeyDefault).HasKey());
}

}  // namespace
