/*
 * Checks update signatures: TUpdateSignature takes a public key in hex, is fed bytes through any
 * number of Add calls, and Verify checks a signature over all of them. SignUpdateFile signs a
 * whole file with a secret from MakeUpdateKeyPair. DescribeUpdate fills a draft description with
 * each file's size and SHA-256.
 */
#include "service/update/update_signature.h"

#include <gtest/gtest.h>

#include <fstream>

#include "service/update/update_description.h"
#include "service/update/update_settings.h"
#include "service/update/update_signer.h"
#include "support/test_paths.h"

namespace {

bool Verifies(const std::string& publicHex, const std::string& data, const std::string& signature) {
  vm::TUpdateSignature check(publicHex);
  // In two pieces, as blocks arrive.
  check.Add(data.data(), data.size() / 2);
  // Splitting at the middle shows that the result depends only on the bytes fed, not on where the
  // Add calls cut them.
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
  // A key other than the signer's, one byte less of data, one flipped bit, a signature cut to 63
  // bytes and a key text that is not hex must each fail.
  EXPECT_FALSE(Verifies(stranger->PublicHex, data, signature));
  EXPECT_FALSE(Verifies(maker->PublicHex, data.substr(1), signature));
  std::string flipped = signature;
  flipped[10] ^= 1;
  EXPECT_FALSE(Verifies(maker->PublicHex, data, flipped));
  EXPECT_FALSE(Verifies(maker->PublicHex, data, signature.substr(0, 63)));
  EXPECT_FALSE(Verifies("not a key", data, signature));
  // A file that cannot be read gives an empty signature.
  EXPECT_TRUE(vm::SignUpdateFile(maker->Secret, file + ".missing").empty());
}

TEST(UpdateSignature, TheDefaultKeyIsAPublicKey) {
  // The built-in key must parse as a key, or no update could ever be verified.
  EXPECT_TRUE(vm::TUpdateSignature(vm::kUpdateKeyDefault).HasKey());
}

TEST(UpdateSigner, TheMakersDescriptionCarriesEachFilesSizeAndHash) {
  const std::string dir = vmtest::ScratchDir("update-describe");
  std::ofstream(dir + "format.dat") << "abc";
  std::ofstream(dir + "skin.bin") << "";
  const std::string draft =
      "2.1\nNews\n<download>\nhttps://h/u/format.dat\n12345678\nhttps://h/u/"
      "skin.bin\n12345678\\data\\\n<end>\n";
  std::string error;
  // The files are passed in a different order from the draft, yet the result follows the draft's
  // order, so each entry is matched to its file by name.
  const std::string text = vm::DescribeUpdate(draft, {dir + "skin.bin", dir + "format.dat"}, error);
  const vm::TUpdateOffer offer = vm::ReadUpdateDescription(text, "2.0");
  ASSERT_EQ(offer.Kind, vm::TUpdateOffer::TKind::Files) << text;
  ASSERT_EQ(offer.Files.size(), 2u);
  EXPECT_EQ(offer.Files[0].Size, 3u);
  // The hex SHA-256 expected for the three bytes written to format.dat.
  EXPECT_EQ(offer.Files[0].Sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(offer.Files[1].Size, 0u);
  // An empty file is described with size 0, and its folder line is kept as written.
  EXPECT_EQ(offer.Files[1].FolderLine, "12345678\\data\\");

  // When a file the draft names is missing from the list, the result is empty and the error names
  // that file.
  EXPECT_EQ(vm::DescribeUpdate(draft, {dir + "format.dat"}, error), "");
  EXPECT_NE(error.find("skin.bin"), std::string::npos);
}

}  // namespace
