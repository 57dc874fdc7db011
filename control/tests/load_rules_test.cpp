/*
 * Checks the rules a drawing load follows and the texts it ends in, by calling plain functions
 * with made-up inputs. One group maps failure texts to Chinese messages through keywords tried in
 * order; another chooses between loading in the host and a separate parser process, and works out
 * durations, percents and the command line. The progress tests read three lines (percent, message,
 * state) on top of an earlier ParserProgress, so what a file lacks is kept from before.
 * ParserFailureText then turns code and progress into the kind of text that LoadErrorMessage
 * sorts.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "control/view/load_decision.h"
#include "control/view/load_texts.h"
#include "control/view/progress_file.h"

namespace orvane::control {
namespace load_rules_test {

TEST(LoadTexts, KeywordRowsInTableOrder) {
  struct Case {
    const wchar_t* text;
    const wchar_t* message;
    const char* why;
  };
  // Several texts hold more than one keyword, so a row also fixes which keyword is tried first.
  // The second text names a parser and says "not found", yet expects the file-not-found message;
  // with the parser rows tried earlier it would get a parser message. The last two rows match no
  // keyword and take the general message.
  const Case cases[] = {
      {L"File not found", L"找不到文件。", "row 2"},
      {L"OrvaneTqParser.exe not found beside the OCX", L"找不到文件。", "row 2 before any parser row"},
      {L"Parser COM service activation failed: HRESULT 0x80070005 (Win32 error 5: Access is denied)",
       L"Windows 阻止了 64 "
       L"位解析服务。请重新运行本包的注册脚本；若仍失败，请由管理员放行解析器，而不要关闭系统防护。",
       "row 4 before the access row"},
      {L"Preview snapshot version mismatch; replace the OCX and parser together from the same package",
       L"独立解析器与 OCX 版本不一致，请从同一个 ZIP 同时替换两个文件。", "row 6 before row 7"},
      {L"Remote model session version differs",
       L"独立解析器与 OCX 的模型会话版本不一致，请从同一个 ZIP 同时替换两个文件。",
       "the session row with a version"},
      {L"ORVTQ_E_SESSION",
       L"无法连接 64 位图纸模型会话。请重新打开图纸；若仍失败，请检查解析器进程是否被关闭或阻止。",
       "the session row, any case"},
      {L"Out of memory", L"当前 32 位宿主的可用内存或地址空间不足，无法完整载入这张图纸。", "row 1"},
      {L"Isolated parser exited unexpectedly (code 20)",
       L"独立解析器启动后异常退出，请检查系统兼容性或安全软件拦截。", "row 8"},
      {L"Unsupported file format: .txt", L"文件格式或图像编码不受支持。", "row 9"},
      {L"Parser timeout after 180 seconds", L"文件可能已损坏，或包含当前预览引擎不支持的内容。",
       "no keyword"},
      {L"Direct preview parser rejected the drawing", L"文件可能已损坏，或包含当前预览引擎不支持的内容。",
       "no keyword"},
  };
  // The lookup is given text already in lower case, which is how ORVTQ_E_SESSION, written in
  // capitals, finds its row.
  for (const Case& c : cases) EXPECT_EQ(LoadErrorMessage(ToLowerCase(c.text)), c.message) << c.why;
}

TEST(LoadTexts, ComposedTextKeepsAShortSingleLineDetail) {
  EXPECT_EQ(ComposeLoadError(L"File not found"),
            L"无法打开文件\r\n找不到文件。\r\n\r\n详细信息：File not found");
  // A text of nothing but line breaks leaves no detail, so the heading for details and the blank
  // line before it are dropped too.
  EXPECT_EQ(ComposeLoadError(L"\r\n\n"), L"无法打开文件\r\n文件可能已损坏，或包含当前预览引擎不支持的内容。");
  // Worked numbers: the input has 4 + 298 = 302 units. Dropping CR and LF leaves "ab" and 298 x,
  // 300 units, and the cut to 240 units leaves "ab" and 238 x. Line breaks therefore go before the
  // cut; the other order would leave only 236 x.
  const std::wstring long_text = L"a\r\nb" + std::wstring(298, L'x');
  const std::wstring composed = ComposeLoadError(long_text);
  // The label is five UTF-16 units long, the full-width colon included, so adding 5 lands on the
  // first unit of the detail.
  const std::wstring detail = composed.substr(composed.find(L"详细信息：") + 5);
  EXPECT_EQ(detail, L"ab" + std::wstring(238, L'x'));
  EXPECT_EQ(ToLowerCase(L"ÄBC-Z"), L"Äbc-z") << "only A to Z change";
}

TEST(LoadDecision, IsolatedOrDirect) {
  struct Case {
    const wchar_t* path;
    bool readable;
    uint64_t size;
    bool always;
    const wchar_t* host;
    // An empty optional means the memory query failed. It counts as too little memory, so the load
    // goes to the parser process.
    std::optional<uint64_t> free;
    bool isolated;
    const char* why;
  };
  // 2 GiB, well above the 256 MiB limit tested in the last rows, so that free memory decides
  // nothing in the other rows.
  constexpr uint64_t kPlenty = 1ull << 31;
  // Rows sit in pairs around a limit: 8388608 bytes (8 MiB) still loads directly and one more does
  // not, while 268435456 free bytes (256 MiB) suffice and one fewer does not. In "C:\a.b\plan" the
  // last dot belongs to a folder, so the file counts as having no image extension.
  const Case cases[] = {
      {L"C:\\a\\plan.dwg", true, 8388608, false, L"C:\\host.exe", kPlenty, false,
       "exactly 8 MiB loads directly"},
      {L"C:\\a\\plan.dwg", true, 8388609, false, L"C:\\host.exe", kPlenty, true, "one byte more"},
      {L"C:\\a\\plan.dwg", false, 0, false, L"C:\\host.exe", kPlenty, true, "attributes unreadable"},
      {L"C:\\a\\plan.dwg", true, 10, true, L"C:\\host.exe", kPlenty, true, "always the parser"},
      {L"C:\\a\\PLAN.JPG", true, 10, false, L"C:\\host.exe", kPlenty, true, "an image, any case"},
      {L"C:\\a\\plan.Tiff", true, 10, false, L"C:\\host.exe", kPlenty, true, "an image"},
      {L"C:\\a.b\\plan", true, 10, false, L"C:\\host.exe", kPlenty, false, "the extension holds a backslash"},
      {L"C:\\a\\plan.dwg", true, 10, false, L"C:\\Office\\Excel.Exe", kPlenty, true, "a spreadsheet host"},
      {L"C:\\a\\plan.dwg", true, 10, false, L"C:\\Office/EXCEL.EXE", kPlenty, true, "slash separator"},
      {L"C:\\a\\plan.dwg", true, 10, false, L"", kPlenty, false, "unknown host"},
      {L"C:\\a\\plan.dwg", true, 10, false, L"C:\\host.exe", 268435455, true, "just under 256 MiB free"},
      {L"C:\\a\\plan.dwg", true, 10, false, L"C:\\host.exe", 268435456, false, "256 MiB free"},
      {L"C:\\a\\plan.dwg", true, 10, false, L"C:\\host.exe", std::nullopt, true, "memory query failed"},
  };
  for (const Case& c : cases) {
    // A new value for each row, so no input carries over from the row before.
    IsolatedLoadInputs in;
    in.path = c.path;
    in.attributes_readable = c.readable;
    in.size = c.size;
    in.always_use_parser_process = c.always;
    in.host_executable = c.host;
    in.available_virtual_bytes = c.free;
    EXPECT_EQ(ChooseIsolatedLoad(in), c.isolated) << c.why;
  }
}

TEST(LoadDecision, DurationsAndPercents) {
  // Files up to 5 MiB share the floor of 12000 ms; a single byte more already adds a full step of
  // 200 ms.
  EXPECT_EQ(ExpectedLoadDurationMs(0), 12000u);
  EXPECT_EQ(ExpectedLoadDurationMs(5 * 1048576), 12000u);
  EXPECT_EQ(ExpectedLoadDurationMs(5 * 1048576 + 1), 12200u);
  // The estimate is no plain ratio: half of the expected time reads 54, not 50. It stops at 99
  // however long the load runs, since elapsed time alone cannot tell that the load is done, and an
  // expected duration of 0 gives 99 as well instead of a division by zero.
  EXPECT_EQ(EstimatedDirectPercent(100, 12000), 1);
  EXPECT_EQ(EstimatedDirectPercent(1000, 12000), 11);
  EXPECT_EQ(EstimatedDirectPercent(6000, 12000), 54);
  EXPECT_EQ(EstimatedDirectPercent(11999, 12000), 99);
  EXPECT_EQ(EstimatedDirectPercent(60000, 12000), 99);
  EXPECT_EQ(EstimatedDirectPercent(5, 0), 99);
  // The parser's percent takes up the first 80 points of the overlay: 90 reads 72 and 100 reads
  // 80, four fifths. Four fifths of 7 is 5.6, cut to 5, and smaller values are lifted to 5, so the
  // overlay starts at one steady figure.
  for (int p = 0; p <= 7; ++p) EXPECT_EQ(ParserOverlayPercent(p), 5) << p;
  EXPECT_EQ(ParserOverlayPercent(90), 72);
  EXPECT_EQ(ParserOverlayPercent(100), 80);
}

TEST(LoadDecision, ArgumentsAreQuotedAsTheSystemSplitsThem) {
  struct Case {
    const wchar_t* argument;
    const wchar_t* quoted;
    const char* why;
  };
  // Under the Windows splitting rules a backslash is special only in a run that ends at a quote.
  // The run is then doubled, and a literal quote gets one backslash more: a, backslash, quote, b
  // becomes a, three backslashes, quote, b. The empty argument needs its pair of quotes, or it
  // would vanish from the command line.
  const Case cases[] = {
      {L"C:\\a b\\plan.dwg", L"\"C:\\a b\\plan.dwg\"", "backslashes before letters stay single"},
      {L"C:\\dir\\", L"\"C:\\dir\\\\\"", "a trailing backslash is doubled before the closing quote"},
      {L"a\"b", L"\"a\\\"b\"", "a quote is escaped"},
      {L"a\\\"b", L"\"a\\\\\\\"b\"", "a backslash before a quote is doubled"},
      {L"", L"\"\"", "empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteCommandLineArgument(c.argument), c.quoted) << c.why;
  // The input folder ends in a backslash on purpose. Left single, it would escape the closing
  // quote, and --snapshot with its value would run into the input argument.
  EXPECT_EQ(ParserCommandLine(L"C:\\p\\OrvaneTqParser.exe", L"C:\\in\\", L"S", L"P"),
            L"\"C:\\p\\OrvaneTqParser.exe\" --input \"C:\\in\\\\\" --snapshot \"S\" --progress \"P\"");
}

// Reads one text on top of a copy of state and returns the copy, so the caller's value stays as it
// was and calls can be chained. The length comes from strlen, so the text ends at its first NUL.
ParserProgress Parse(const char* text, ParserProgress state = {}) {
  ParseParserProgress(std::span(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), state, true);
  return state;
}

TEST(ProgressFile, Lines) {
  ParserProgress state = Parse("42\nReading drawing\nrunning 0\n");
  EXPECT_EQ(state.percent, 42);
  EXPECT_EQ(state.message, L"Reading drawing");
  EXPECT_FALSE(state.finished);
  EXPECT_EQ(state.code, kNoResultCode);

  // Passing the earlier state in mirrors repeated polls of one file: the second read moves the
  // same progress from running to finished.
  state = Parse("100\nDone\ndone 20\n", state);
  EXPECT_TRUE(state.finished);
  EXPECT_EQ(state.code, 20u);

  // Lines are judged one by one: percent and message are refused and keep the values 30 and "x",
  // while the done line of the same file still counts.
  state = Parse("150\n\ndone 0\n", Parse("30\nx\nrunning 0\n"));
  EXPECT_EQ(state.percent, 30) << "a percent above 100 is ignored";
  EXPECT_EQ(state.message, L"x") << "an empty message line keeps the message";
  EXPECT_EQ(state.code, 0u);

  // None of these is a whole update with a readable code. "done 0" alone stands on the percent
  // line, "x" is no percent, and "done" without a number or with "x" gives no code.
  for (const char* cut : {"", "  ", "4", "done 0", "x\n\ndone 0\n", "50\nhalf\ndone", "50\nhalf\ndone x\n"}) {
    const ParserProgress kept = Parse(cut);
    EXPECT_FALSE(kept.finished) << cut;
    EXPECT_EQ(kept.code, kNoResultCode) << cut;
  }
  // The 5 is the percent of a fresh ParserProgress; taking the lone "4" as a percent would show a
  // wrong figure when the file is about to say 42.
  EXPECT_EQ(Parse("4").percent, 5) << "a file cut after its first digits keeps the percent";
  EXPECT_EQ(Parse("\n 7 trailing\nm\ndone 3\n").code, 3u) << "blanks before the percent";
  EXPECT_EQ(Parse("9\n\xe9t\xe9\nrunning 0\n").message, L"\u00e9t\u00e9") << "one unit per byte";
}

// The parser's code is an unsigned 32-bit number. A done line whose code does not fit one is no
// result, and so a failure (19, no code reported): wrapped into 32 bits "done 4294967296" read as the
// success 0, and "done -4294967295" as the code 1.
TEST(ProgressFile, ADoneCodeOutside32BitsIsAFailure) {
  const struct {
    const char* code;
    uint32_t read;
  } rows[] = {
      {"0", 0},
      {"4294967295", 4294967295u},
      {"4294967296", kNoResultCode},
      {"8589934592", kNoResultCode},
      {"-1", kNoResultCode},
      {"-4294967295", kNoResultCode},
      {"-4294967296", kNoResultCode},
      {"99999999999999999999999", kNoResultCode},
  };
  for (const auto& row : rows) {
    const ParserProgress state = Parse(("100\nComplete\ndone " + std::string(row.code) + "\n").c_str());
    // The phase still ends here, unlike after "done x": a number outside the range is a finished
    // parser with an unusable code, so the load fails rather than waits.
    EXPECT_TRUE(state.finished) << row.code;
    EXPECT_EQ(state.code, row.read) << row.code;
  }
}

// The parser writes an update in pieces, so a poll may read any prefix of it. Only the whole update
// finishes the parser phase, with the whole code: "done 2" of "done 20" is no code 2 (a detail of 1001
// units puts the end of a 256-byte piece there). The percent and the message are the earlier ones
// until their lines are whole.
TEST(ProgressFile, APartlyWrittenUpdateFinishesNothing) {
  const ParserProgress before = Parse("30\nStarting\nrunning 0\n");
  // The third update is sized for the piece limit: 2 + 14 + 1001 + 1 units precede its done line,
  // and the 6 of "done 2" make 1024, exactly four pieces of 256. A null message marks that row,
  // whose expected text is built in the loop.
  const struct {
    std::string file;
    int32_t percent;
    const wchar_t* message;
    bool finished;
    uint32_t code;
  } updates[] = {
      {"42\nReading drawing\nrunning 0\n", 42, L"Reading drawing", false, kNoResultCode},
      {"100\nDone\ndone 0\n", 100, L"Done", true, 0},
      {"0\nParse failed: " + std::string(1001, 'x') + "\ndone 20\n", 0, nullptr, true, 20},
      {"0\nSnapshot failed\ndone 30\n", 0, L"Snapshot failed", true, 30},
  };
  for (const auto& update : updates) {
    const std::wstring message =
        update.message != nullptr ? update.message : L"Parse failed: " + std::wstring(1001, L'x');
    // Runs from the empty file to the whole one, both included, so each possible cut is tried,
    // also those inside a number or just before the last line break.
    for (size_t size = 0; size <= update.file.size(); ++size) {
      const ParserProgress after = Parse(update.file.substr(0, size).c_str(), before);
      const bool whole = size == update.file.size();
      SCOPED_TRACE(update.file.substr(0, std::min<size_t>(size, 40)) + " ... (" + std::to_string(size) +
                   " bytes)");
      EXPECT_EQ(after.finished, whole && update.finished);
      EXPECT_EQ(after.code, whole ? update.code : kNoResultCode);
      // Either value may stand, as the percent line can be whole before the rest is. What must not
      // appear is a third one, such as 4 from a cut "42".
      EXPECT_TRUE(after.percent == before.percent || after.percent == update.percent) << after.percent;
      EXPECT_TRUE(after.message == before.message || after.message == message);
    }
  }
}

// A parser that could not read its input says so with code 20 and the library's text in its done
// line, which becomes the load's text; any other code is a parser that failed.
TEST(ProgressFile, ParserFailureTexts) {
  struct Case {
    uint32_t code;
    const char* file;  // the progress file as read last
    const wchar_t* text;
    const char* why;
  };
  // The parser's own message is used only with code 20 and a done line; "Reading drawing" and
  // "Snapshot failed" never reach the text. Codes print as unsigned decimals, so the crash row
  // reads 3221225477 and not a negative number.
  const Case cases[] = {
      {20, "0\nParse failed: Parse error: initial read failed: Invalid sentinel: x\ndone 20\n",
       L"Parse failed: Parse error: initial read failed: Invalid sentinel: x",
       "the done line of an input the parser cannot read"},
      {20, "0\nParse failed\ndone 20\n", L"Parse failed", "a done line without the library's text"},
      {20, "5\nReading drawing\nrunning 0\n", L"Parse failed", "exit code 20 of a process whose done line never came"},
      {20, "", L"Parse failed", "no progress file at all"},
      {30, "0\nSnapshot failed\ndone 30\n", L"Isolated parser exited unexpectedly (code 30)",
       "a snapshot the parser could not write"},
      {19, "40\nstub service\nrunning 0\n", L"Isolated parser exited unexpectedly (code 19)",
       "a service that ended without a done line"},
      {3221225477u, "5\nReading drawing\nrunning 0\n", L"Isolated parser exited unexpectedly (code 3221225477)",
       "a parser that crashed"},
  };
  for (const Case& c : cases) {
    ParserProgress last;
    // Empties the starting message, so a text in the result can only come from the row's file or
    // from ParserFailureText itself.
    last.message.clear();
    EXPECT_EQ(ParserFailureText(c.code, Parse(c.file, last)), c.text) << c.why;
  }
}

// An input that the readers could not read is a damaged file, whatever words for a part of it their
// text uses, unless they name a cause of their own: memory, access, the drawing's version, an
// unsupported kind of input. The same texts from any other failure keep the keyword rows.
TEST(LoadTexts, AnUnreadableInputIsDamagedUnlessTheReaderNamesACause) {
  const wchar_t* damaged = L"文件可能已损坏，或包含当前预览引擎不支持的内容。";
  struct Case {
    const wchar_t* text;
    const wchar_t* message;      // as an unreadable input
    const wchar_t* any_message;  // as any failure
    const char* why;
  };
  // The same words can lead to two messages. "Section ... not found" means a missing file for a
  // general failure but damage for an unreadable input. An unsupported version splits by its
  // number: AC1040 is reported as too new, AC1009 and AC1004 as unsupported.
  const Case cases[] = {
      {L"Parse error: The drawing's objects could not be read: Failed to extract handles section: Parse "
       L"error: Section 'AcDb:Handles' not found in file; parser fallback: Parse failed: Parse error: The "
       L"drawing's objects could not be read: Failed to extract handles section",
       damaged, L"找不到文件。", "a section not found is no file not found"},
      {L"Parse failed: Parse error: initial read failed: Invalid file format: Invalid AC1021 system page",
       damaged, L"文件格式或图像编码不受支持。", "an invalid format is a damaged container"},
      {L"Parse failed: IO error: failed to fill whole buffer", damaged, damaged, "a file cut short"},
      {L"Parse failed: Parse error: initial read failed: Unsupported CAD version: AC1040",
       L"图纸版本过高，当前二维预览引擎无法读取。", L"图纸版本过高，当前二维预览引擎无法读取。", "a newer version"},
      {L"Parse failed: Parse error: initial read failed: Unsupported CAD version: AC1009",
       L"文件格式或图像编码不受支持。", L"文件格式或图像编码不受支持。", "a version older than the oldest read"},
      {L"Unsupported CAD version: AC1004; parser fallback: Parse failed: Unsupported CAD version: AC1004",
       L"文件格式或图像编码不受支持。", L"文件格式或图像编码不受支持。", "an older version on both roads"},
      {L"Parse failed: IO error: Access denied", L"无法读取文件，可能没有权限或文件正被占用。",
       L"无法读取文件，可能没有权限或文件正被占用。", "access"},
      {L"Unsupported file format: .txt; parser fallback: Parse failed: Unsupported file format: .txt",
       L"文件格式或图像编码不受支持。", L"文件格式或图像编码不受支持。", "an unsupported kind of input"},
      {L"Parse failed: IO error: Out of memory", L"当前 32 位宿主的可用内存或地址空间不足，无法完整载入这张图纸。",
       L"当前 32 位宿主的可用内存或地址空间不足，无法完整载入这张图纸。", "memory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadErrorMessage(ToLowerCase(c.text), LoadFailure::UnreadableInput), c.message) << c.why;
    // Without the second argument the text is treated as a general failure, where the plain
    // keyword order applies.
    EXPECT_EQ(LoadErrorMessage(ToLowerCase(c.text)), c.any_message) << c.why;
  }
  // The failure kind changes the message alone; the detail below it still quotes the reader's text
  // unaltered.
  EXPECT_EQ(ComposeLoadError(L"Parse failed: Section 'x' not found", LoadFailure::UnreadableInput),
            std::wstring(L"无法打开文件\r\n") + damaged + L"\r\n\r\n详细信息：Parse failed: Section 'x' not found");
}

}  // namespace load_rules_test
}  // namespace orvane::control
