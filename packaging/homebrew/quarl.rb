# UNTESTED: a starting point for a Homebrew formula. Nothing of quarl has
# been built or run on macOS; the url and sha256 are to be filled in from
# a release archive before the formula can be used.
class Quarl < Formula
  desc "Two-pass Z80 macro cross-assembler, and an OS version stamp generator"
  homepage "https://example.invalid/quarl"
  url "https://example.invalid/quarl-1.2.tar.gz"
  sha256 "0000000000000000000000000000000000000000000000000000000000000000"
  license "MIT"

  depends_on "bison" => :build
  depends_on "cmake" => :build

  def install
    # Apple's bison is 2.3; the grammar needs 3.0 or later.
    system "cmake", "-S", ".", "-B", "build", "-DBUILD_TESTING=OFF",
           "-DBISON_EXECUTABLE=#{Formula["bison"].opt_bin}/bison", *std_cmake_args
    system "cmake", "--build", "build"
    system "cmake", "--install", "build"
  end

  test do
    (testpath/"hello.z").write <<~EOS
      \torg\t100h
      \tld\ta,5
      \tret
    EOS
    system bin/"quarl", "-l", "hello"
    assert_equal "\x3E\x05\xC9".b, (testpath/"hello.bin").binread
  end
end
