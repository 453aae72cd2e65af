// Registration over UDP (1500, 1510, 1490 from UIN 0) with the request file
// read back as the administration program reads it, and the department and
// externals lists that signed-in users fetch.
#include "BCExternalList.h"
#include "RegistrationFile.h"
#include "SignInRig.h"
#include "StringUtil.h"
#include "ZCException.h"
#include "ZCFileStream.h"
#include <windows.h>
#include <fstream>

namespace {

using Codes = std::vector<uint16_t>;
// This key lies under HKEY_LOCAL_MACHINE, outside the settings m_key writes, so the fixture
// deletes it itself before and after a test.
constexpr const char* kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hubrin.exe";

// The 33 fields as a client sends them.
BCTestBody RegistrationBody(const std::string& nickname, const std::string& reason)
{
    BCTestBody b;
    // ReadRequestFile's layout and ExpectedEntry repeat this field order, so a change here has to
    // be made in both. A text goes out as a two-byte length that counts the NUL, the characters
    // and the NUL: "jolee" takes 2 + 6 bytes. With a nickname of n and a reason of r characters
    // the body is 209 + n + r bytes.
    b.U16(122).String(nickname).String("Jo").String("Lee").String("jo@x.org").U8(1);
    b.String("2 Elm St").String("Shelbyville").String("IN").U16(49).String("555-1").String("555-2").String("555-3");
    b.U32(46176).U8(2).U16(34).U8(5).U8(6).U16(66).String("http://home");
    b.String("1 Main St").String("Springfield").String("IL").U16(1).String("Acme").String("Engineer").U32(12);
    b.String("555-4").String("555-5").String("555-6").U32(62701).String("http://work").String(reason);
    return b;
}

// A request file as the administration program reads it: each entry as its
// user record (the version word, the fields in their order, the date's
// version and time) until the stream ends; a half entry is not taken.
std::vector<std::string> ReadRequestFile(const std::string& path)
{
    // Kinds of field: S a text, B one byte, W two bytes, D four bytes.
    enum { S, B, W, D };
    // 35 kinds: the 33 fields of RegistrationBody, then W and D for the date's version and time.
    // One wrong kind shifts every field read after it.
    static const int layout[] = {W, S, S, S, S, B, S, S, S, W, S, S, S, D, B, W, B, B,
                                 W, S, S, S, S, W, S, S, D, S, S, S, D, S, S, W, D};
    std::vector<std::string> entries;
    ZCFileStream file;
    try {
        file.Open(path.c_str(), ZC_MODE_READ);
    } catch (const ZCException&) {
        // A file that cannot be opened gives the same empty result as a file without a whole
        // entry. A test that must tell the two apart has to look at the file itself.
        return entries;
    }
    // The reader does not test for the end of the file. A read past it throws, which ends the loop
    // both after the last whole entry and inside a half one.
    for (;;) {
        std::string entry;
        try {
            for (int kind : layout) {
                if (kind == S) {
                    // The caller owns the text and frees it with delete[]. A null is written as
                    // "(null)", so it differs from an empty text in the entry.
                    char* text = file.ReadNewString();
                    entry += text ? text : "(null)";
                    delete[] text;
                } else {
                    // The short goes through uint16_t before it is widened, so 0xFFFF prints as
                    // 65535 and not as 4294967295.
                    entry += std::to_string(kind == B   ? file.ReadByte()
                                            : kind == W ? uint32_t(uint16_t(file.ReadShort()))
                                                        : uint32_t(file.ReadInt()));
                }
                entry += "|";
            }
        } catch (const ZCException&) {
            // The entry under way is local to this pass, so leaving here drops it and keeps the
            // whole ones before it.
            break;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::string ExpectedEntry(const std::string& nickname, const std::string& reason, uint32_t time)
{
    // The texts and numbers are those of RegistrationBody, each closed by a bar as ReadRequestFile
    // does it. The "1" after the reason is the date's version word, and the time follows it.
    return "122|" + nickname
           + "|Jo|Lee|jo@x.org|1|2 Elm St|Shelbyville|IN|49|555-1|555-2|555-3|46176|2|34|5|6|66|"
             "http://home|1 Main St|Springfield|IL|1|Acme|Engineer|12|555-4|555-5|555-6|62701|http://work|"
           + reason + "|1|" + std::to_string(time) + "|";
}

// Fixture for requests that come without a sign-in. It sends the request file to a temporary
// folder through the server's settings, and Register, Serve and Parts drive the core by hand, a
// datagram at a time, so a test decides what the server has seen at each point.
class Registration : public SignInRig {
protected:
    void SetUp() override
    {
        SignInRig::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the lines below would run on a rig that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAppPaths);
        m_file = m_files.Path() + "\\NewRegisterReq.dat";
        m_key.String("RegisterNewFile", m_file.c_str(), "Files");
        m_key.String("Get Register Request", "Yes");
        // The changed settings reach the server through this reload. Tests that change "Get
        // Register Request" or the departments call it again before they send.
        ReloadGlobalSettings();
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAppPaths);
        // RemoveDirectoryA removes only an empty directory, so the file goes first. In tests that
        // made no Data folder both calls fail, and the results are ignored on purpose.
        DeleteFileA((m_files.Path() + "\\Data\\NewRegisterReq.dat").c_str());
        RemoveDirectoryA((m_files.Path() + "\\Data").c_str());
        SignInRig::TearDown();
    }
    // The answer to a 1510 with this body: its text, after the acknowledgement.
    std::string Register(BCTestClient& from, const BCTestBody& body, uint16_t sequence = 7)
    {
        // Sends the body as one 1510 and returns the answer's text. When the reply is not exactly
        // an acknowledgement (10) and a 900, it returns "answered" with the number of datagrams,
        // so the caller's comparison fails and shows that number. Calls that leave out the
        // sequence all use 7, and each is still expected to be answered.
        from.SetServerPort(m_core.GetUdpPort().GetLocalPort());
        EXPECT_TRUE(from.Send(1510, sequence, 0, 33, body.Get()));
        Serve(1);
        std::vector<BCTestDatagram> got = Received(from);
        if (Commands(got) != Codes{10, 900})
            return "answered " + std::to_string(got.size());
        // The answer repeats the request's sequence and its second number, 33, and stays with UIN
        // 0.
        EXPECT_EQ(got[1].sequence, sequence);
        EXPECT_EQ(got[1].second, 33);
        EXPECT_EQ(got[1].uin, 0u);
        return DatagramBody(got[1]).String();
    }
    // Serves datagrams that are on their way to the core.
    void Serve(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The wait allows for loopback delivery. ASSERT leaves only this helper when it times
            // out, so the caller goes on and fails at its own checks as well.
            ASSERT_EQ(WaitForSingleObject(m_core.GetUdpPort().GetEvent(), 5000), WAIT_OBJECT_0);
            m_core.OnUdpEvent(1);
        }
    }
    // Serves what has reached the core by now (the client's acknowledgements).
    void ServeWaiting()
    {
        // Ends after 50 ms without an event, so it suits datagrams already sent whose number the
        // test does not know. Serve is for a known number and fails if one is missing.
        while (WaitForSingleObject(m_core.GetUdpPort().GetEvent(), 50) == WAIT_OBJECT_0)
            m_core.OnUdpEvent();
    }
    // The 1490 parts of a request, as the client cuts them.
    static std::vector<BCTestBody> Parts(uint16_t command, uint16_t firstSequence, uint16_t number,
                                         const std::vector<uint8_t>& body)
    {
        std::vector<BCTestBody> parts;
        // The division rounds up. A body of 814 bytes gives (814 + 469) / 470 = 2 parts, the first
        // with 470 bytes and the second with 344.
        const size_t chunk = 470, count = (body.size() + chunk - 1) / chunk;
        for (size_t i = 0; i < count; ++i) {
            BCTestBody part;
            // Every part starts with its index from 0 and the number of parts. Part 0 also carries
            // the header of the datagram being cut, built with an empty body, and that is where
            // the command inside the chain is found.
            part.U8(uint8_t(i)).U8(uint8_t(count));
            if (i == 0)
                part.Bytes(BCTestClient::BuildDatagram(command, firstSequence, 0, number, {}));
            const size_t end = std::min(body.size(), (i + 1) * chunk);
            part.Bytes(std::vector<uint8_t>(body.begin() + long(i * chunk), body.begin() + long(end)));
            parts.push_back(part);
        }
        return parts;
    }
    void Department(int index, const std::string& name, DWORD code)
    {
        // The index only names the registry subkey; the code is the number clients receive for the
        // department. Writing the same index again replaces the name and code.
        const std::string key = "Departments\\Department" + std::to_string(index);
        m_key.String("Department", name.c_str(), key.c_str());
        m_key.Dword("Code", code, key.c_str());
    }

    TempFolder m_files{"reg"};
    std::string m_file;
};

} // namespace

TEST_P(Registration, AnAcceptedRequestIsAppendedAsTheAdministrationProgramReadsIt)
{
    const BCTestBody body = RegistrationBody("jolee", "Starting Monday");
    EXPECT_EQ(Register(m_client, body), "Registration OK");
    // The body as it came, then the date: version 1 and the server's time.
    std::string expected(body.Get().begin(), body.Get().end());
    // The test clock moves only when a test advances it, so reading it after the request still
    // gives the time the server wrote.
    const uint32_t now = m_clock.clock.now;
    // The length 2 is given because the second byte is zero and a plain literal would end before
    // it.
    expected += std::string("\x01\x00", 2) + std::string(reinterpret_cast<const char*>(&now), 4);
    EXPECT_EQ(ReadWhole(m_file), expected);

    // No duplicate check: the same request again is a second entry.
    m_clock.clock.Advance(60);
    EXPECT_EQ(Register(m_client, body), "Registration OK");
    EXPECT_EQ(ReadRequestFile(m_file), (std::vector<std::string>{ExpectedEntry("jolee", "Starting Monday", now),
                                                                 ExpectedEntry("jolee", "Starting Monday", now + 60)}));
    // Both requests came from one client and share one entry in the address table. UIN 0 gets no
    // entry in the user table.
    EXPECT_EQ(m_core.GetAddressTable().GetCount(), 1);
    EXPECT_EQ(m_core.GetUserTable().Find(0), nullptr);
}

TEST_P(Registration, RefusedAndMalformedRequestsAppendNothing)
{
    const std::vector<uint8_t> good = RegistrationBody("jolee", "why").Get();
    // One byte less leaves the reason's length pointing one past the end of the body, while every
    // field before it still reads well.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> unended = good;
    unended[unended.size() - 1] = 'x'; // the reason's NUL
    std::vector<uint8_t> overlong = good;
    // Bytes 0 and 1 are the version word, 2 and 3 the nickname's length with the low byte first.
    // Setting byte 3 turns 0x0006 into 0x7F06, which is 32518 in a body of 217 bytes.
    overlong[3] = 0x7F; // the nickname's length runs past the body
    BCTestBody nullNickname;
    nullNickname.U16(122).U16(0);
    // Skips the version word (2), the nickname's length (2) and "jolee" with its NUL (6); a length
    // of 0 has taken their place, and the other 32 fields follow unchanged.
    nullNickname.Bytes(std::vector<uint8_t>(good.begin() + 2 + 2 + 6, good.end()));
    const struct {
        const char* what;
        bool accepting;
        std::vector<uint8_t> body;
        const char* answer;
    } cases[] = {
        {"registrations refused", false, good, "Registration Denied"},
        {"a field short", true, cut, "Registration Denied"},
        {"a byte more than the fields", true, longer, "Registration Denied"},
        {"a text without its NUL", true, unended, "Registration Denied"},
        {"a length past the body", true, overlong, "Registration Denied"},
        {"an empty body", true, {}, "Registration Denied"},
        {"a text of length 0 is no text, and fine", true, nullNickname.Get(), "Registration OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting without a file lets its existence show what this case did: a refused request
        // must not even create it, and an accepted one leaves exactly one entry.
        DeleteFileA(m_file.c_str());
        m_key.String("Get Register Request", c.accepting ? "Yes" : "No");
        ReloadGlobalSettings();
        EXPECT_EQ(Register(m_client, BCTestBody().Bytes(c.body)), c.answer);
        if (std::string(c.answer) == "Registration OK")
            EXPECT_EQ(ReadRequestFile(m_file).size(), 1u);
        else
            EXPECT_EQ(GetFileAttributesA(m_file.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // The text stops at the colon because the client's port differs from run to run.
    EXPECT_NE(Log().find("Malformed Packet 127.0.0.1:"), std::string::npos);
}

TEST_P(Registration, AFileThatCannotBeWrittenDeniesTheRequest)
{
    const BCTestBody body = RegistrationBody("jolee", "why");
    // Without "RegisterNewFile" the file is Data\NewRegisterReq.dat in the
    // install directory; here that folder is missing.
    m_key.Delete("RegisterNewFile", "Files");
    // The settings are not reloaded after this change, and the next request is still expected to
    // use the new path.
    SetRegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "", nullptr, m_files.Path().c_str());
    EXPECT_EQ(Register(m_client, body), "Registration Denied");
    EXPECT_NE(Log().find(" Server Cant Open Register File " + m_files.Path() + "\\Data\\NewRegisterReq.dat"),
              std::string::npos)
        << Log();
    // With the folder there the same request succeeds, so an earlier failure to open the file is
    // not held against later requests.
    ASSERT_TRUE(CreateDirectoryA((m_files.Path() + "\\Data").c_str(), nullptr));
    EXPECT_EQ(Register(m_client, body), "Registration OK");
    EXPECT_EQ(ReadRequestFile(m_files.Path() + "\\Data\\NewRegisterReq.dat").size(), 1u);

    // A file at its cap takes nothing more until it has been taken in.
    m_key.String("RegisterNewFile", m_file.c_str(), "Files");
    {
        // The entry needs 217 bytes of body and 6 of date, 223 in all, but only 100 are left under
        // the cap. The block closes the stream, so the filling is on disk before the server looks
        // at the file.
        std::ofstream full(m_file, std::ios::binary);
        full << std::string(size_t(BC_REGISTRATION_FILE_CAP) - 100, 'x');
    }
    EXPECT_EQ(Register(m_client, body), "Registration Denied");
    // The size is unchanged: a request that does not fit is refused whole, with no part of it
    // written.
    EXPECT_EQ(ReadWhole(m_file).size(), size_t(BC_REGISTRATION_FILE_CAP) - 100);
    EXPECT_NE(Log().find(" Server Register File Full "), std::string::npos);
    DeleteFileA(m_file.c_str());
    EXPECT_EQ(Register(m_client, body), "Registration OK");
}

TEST_P(Registration, RequestsInPartsFromTwoAddressesAreAssembledApart)
{
    BCTestClient other;
    ASSERT_TRUE(other.Open());
    other.SetServerPort(m_core.GetUdpPort().GetLocalPort());
    m_client.SetServerPort(m_core.GetUdpPort().GetLocalPort());
    // The lengths make both bodies need two parts: 209 + 5 + 600 = 814 bytes and 209 + 6 + 700 =
    // 915, against 470 to a part.
    const std::string reasonA(600, 'a'), reasonB(700, 'b');
    const std::vector<BCTestBody> a = Parts(1510, 40, 5, RegistrationBody("first", reasonA).Get());
    const std::vector<BCTestBody> b = Parts(1510, 40, 5, RegistrationBody("second", reasonB).Get());
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    // Interleaved, with the same numbers: only the address tells them apart.
    ASSERT_TRUE(m_client.Send(1490, 40, 0, 5, a[0].Get()));
    Serve(1);
    ASSERT_TRUE(other.Send(1490, 40, 0, 5, b[0].Get()));
    Serve(1);
    // The resent part is acknowledged once more, hence three 10s for this client below, but its
    // bytes must not enter the request twice. The comparison with the file's contents proves that.
    ASSERT_TRUE(m_client.Send(1490, 40, 0, 5, a[0].Get())); // a resent part
    Serve(1);
    ASSERT_TRUE(m_client.Send(1490, 41, 0, 5, a[1].Get()));
    Serve(1);
    ASSERT_TRUE(other.Send(1490, 41, 0, 5, b[1].Get()));
    Serve(1);

    std::vector<BCTestDatagram> gotA = Received(m_client);
    ASSERT_EQ(Commands(gotA), (Codes{10, 10, 10, 900}));
    // The answer to a request in parts carries sequence 0, unlike the answer to a single 1510,
    // which repeats the request's. The second number, 5, still comes back.
    EXPECT_EQ(gotA[3].sequence, 0);
    EXPECT_EQ(gotA[3].second, 5);
    EXPECT_EQ(DatagramBody(gotA[3]).String(), "Registration OK");
    std::vector<BCTestDatagram> gotB = Received(other);
    ASSERT_EQ(Commands(gotB), (Codes{10, 10, 900}));
    EXPECT_EQ(DatagramBody(gotB[2]).String(), "Registration OK");
    EXPECT_EQ(m_core.GetAddressTable().GetCount(), 2);

    const uint32_t now = m_clock.clock.now;
    // The entries stand in the order the requests were completed: the last part of "first" was
    // served before that of "second".
    EXPECT_EQ(ReadRequestFile(m_file),
              (std::vector<std::string>{ExpectedEntry("first", reasonA, now), ExpectedEntry("second", reasonB, now)}));

    // Refused in parts as in one datagram.
    m_key.String("Get Register Request", "No");
    ReloadGlobalSettings();
    // The sequence and second number outside are new, though the header inside part 0 still holds
    // 40 and 5 from when it was cut.
    ASSERT_TRUE(m_client.Send(1490, 50, 0, 6, a[0].Get()));
    Serve(1);
    ASSERT_TRUE(m_client.Send(1490, 51, 0, 6, a[1].Get()));
    Serve(1);
    std::vector<BCTestDatagram> refused = Received(m_client);
    ASSERT_EQ(Commands(refused), (Codes{10, 10, 900}));
    EXPECT_EQ(DatagramBody(refused[2]).String(), "Registration Denied");
    EXPECT_EQ(ReadRequestFile(m_file).size(), 2u);
}

TEST_P(Registration, TheRegistrationInformationComesInParts)
{
    m_key.String("Register Notice", "Welcome aboard");
    m_key.String("Address", "1 Main St");
    m_key.String("City", "Springfield");
    m_key.String("State", "IL");
    m_key.String("Company", "Acme");
    m_key.String("Web", "http://acme");
    m_key.Dword("Zip", 62701);
    m_key.Dword("Country", 49);
    m_key.Dword("Version", 6, "Departments");
    const struct {
        const char* what;
        bool copyDetails;
        bool accepting;
        int departments;
        size_t parts;
    } cases[] = {
        {"no departments, no company details", false, true, 0, 2},
        {"no departments, company details", true, false, 0, 2},
        {"a few departments", true, true, 2, 3},
        {"more departments than one part takes", false, true, 40, 5},
    };
    uint16_t sequence = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the departments of the case before, and with them the list's version, which
        // therefore has to be written again.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Hubrin\\Departments");
        m_key.Dword("Version", 6, "Departments");
        for (int i = 1; i <= c.departments; ++i)
            Department(i, "Department number " + std::to_string(i), DWORD(100 + i));
        m_key.String("CopyDetails", c.copyDetails ? "Yes" : "No");
        m_key.String("Get Register Request", c.accepting ? "Yes" : "No");
        ReloadGlobalSettings();

        // The client acknowledges parts as it receives them; the server gets those
        // acknowledgements only when its port is served.
        m_client.SetAutoAck(true);
        Deliver(m_client, 1500, ++sequence, 0);
        std::vector<BCTestDatagram> got = Received(m_client);
        ASSERT_EQ(got.size(), 1 + c.parts);
        EXPECT_EQ(got[0].command, 10);
        std::vector<BCTestDatagram> parts(got.begin() + 1, got.end());
        for (const BCTestDatagram& p : parts) {
            EXPECT_EQ(p.command, BC_CMD_MULTIPART);
            EXPECT_EQ(p.uin, 0u);
        }
        // Part 0 holds the notice, the flag and the PIN header alone.
        EXPECT_EQ(parts[0].body.size(), size_t(BC_PART0_PREFIX) + 2 + 15 + 1 + 2 + 1);
        BCTestDatagram joined;
        ASSERT_TRUE(JoinMultipart(parts, &joined));
        EXPECT_EQ(joined.command, 890);
        EXPECT_EQ(joined.sequence, parts[0].sequence);
        DatagramBody b(joined);
        EXPECT_EQ(b.String(), "Welcome aboard");
        EXPECT_EQ(b.U8(), c.accepting ? 1 : 0);
        EXPECT_EQ(b.String(), "");
        // Without departments the version goes out as 0, although the registry still holds 6.
        EXPECT_EQ(b.U32(), c.departments ? 6u : 0u);
        ASSERT_EQ(b.U32(), uint32_t(c.departments));
        for (int i = 1; i <= c.departments; ++i) {
            EXPECT_EQ(b.U32(), uint32_t(100 + i));
            EXPECT_EQ(b.String(), "Department number " + std::to_string(i));
        }
        const std::vector<std::string> texts = c.copyDetails
                                                   ? std::vector<std::string>{"1 Main St", "Springfield", "IL", "Acme"}
                                                   : std::vector<std::string>{"", "", "", ""};
        for (const std::string& t : texts)
            EXPECT_EQ(b.String(), t);
        EXPECT_EQ(b.U32(), c.copyDetails ? 62701u : 0u);
        EXPECT_EQ(b.U16(), c.copyDetails ? 49 : 0);
        EXPECT_EQ(b.String(), c.copyDetails ? "http://acme" : "");
        // Reading has to end exactly at the last byte, so a field too many in the answer fails
        // here as well.
        EXPECT_EQ(b.at, b.bytes.size());
        // The acknowledgements may still be waiting at the server's port. They are served first,
        // since until then their parts count as unacknowledged in the window.
        ServeWaiting();
        EXPECT_EQ(m_core.GetAddressTable().GetHead()->GetWindowPackets(), 0) << "every part acknowledged";
    }

    // Company texts as long as the registry holds are cut to the users'
    // columns, so their block still fits its part.
    const std::string longText(250, 'w');
    for (const char* name : {"Address", "City", "State", "Company", "Web"})
        m_key.String(name, longText.c_str());
    m_key.String("CopyDetails", "Yes");
    ReloadGlobalSettings();
    Deliver(m_client, 1500, ++sequence, 0);
    std::vector<BCTestDatagram> got = Received(m_client);
    // The 40 departments of the last case are still in the registry, so the answer again takes
    // five parts.
    ASSERT_EQ(got.size(), 6u); // the acknowledgement and five parts
    BCTestDatagram joined;
    ASSERT_TRUE(JoinMultipart(std::vector<BCTestDatagram>(got.begin() + 1, got.end()), &joined));
    DatagramBody b(joined);
    b.String();
    b.U8();
    b.String();
    b.U32();
    ASSERT_EQ(b.U32(), 40u);
    for (int i = 0; i < 40; ++i) {
        b.U32();
        b.String();
    }
    // The widths belong to address, city, state and company, in that order; the web text below
    // keeps all its 250 characters. Cut like this the details take 426 bytes, where five uncut
    // texts with the zip and country would take 1271.
    for (size_t width : {60, 50, 5, 40})
        EXPECT_EQ(b.String(), longText.substr(0, width));
    b.U32();
    b.U16();
    EXPECT_EQ(b.String(), longText.substr(0, 250));
    EXPECT_EQ(b.at, b.bytes.size());
}

TEST_P(Registration, DepartmentsAndExternalsGoToSignedInUsers)
{
    AddUser(2001, "secret1");
    // Externals.Conf: a definition, a removed one, another definition, and
    // half a record.
    const std::string conf = m_files.Path() + "\\Externals.Conf";
    {
        ZCFileStream file;
        file.Open(conf.c_str(), ZC_MODE_WRIT);
        // The numbers rise with gaps, so the requests below can ask from a number that is in the
        // list and from one that is not. A record whose present is 0 stays in the file and is
        // reported as a removal.
        const struct {
            int32_t number, present, type;
            const char* name;
        } records[] = {{5, 1, 1, "Whiteboard"}, {7, 0, 2, "Old game"}, {9, 1, 3, "Voice"}};
        for (const auto& r : records) {
            BCExternal e;
            e.number = r.number;
            e.present = r.present;
            e.type = r.type;
            e.name = DuplicateString(r.name);
            for (int i = 0; i < BC_EXTERNAL_TEXTS; ++i)
                e.texts[i] = DuplicateString((std::string(r.name) + " text " + std::to_string(i)).c_str());
            BCExternalList::WriteExternal(file, e);
        }
        // A number and a present flag with nothing after them. The load must drop this record, so
        // it counts 3 and the version stays 9 instead of becoming 11.
        file.WriteInt(11);
        file.WriteInt(1);
    }
    ASSERT_EQ(m_dispatcher.LoadExternals(conf.c_str()), 3);
    Department(1, "Sales", 11);
    Department(2, "Research", 12);
    m_key.Dword("Version", 4, "Departments");
    ReloadGlobalSettings();

    // Not signed in: 240.
    Deliver(m_client, 1520, 2, 2001, BCTestBody().U32(0));
    // The 240 comes alone, without the acknowledgement that signed-in users get first.
    EXPECT_EQ(Commands(Received(m_client)), (Codes{240}));
    Deliver(m_client, 1220, 3, 2001, BCTestBody().U32(0));
    EXPECT_EQ(Commands(Received(m_client)), (Codes{240}));

    std::vector<BCTestDatagram> signIn = SignIn(m_client, 2001, "secret1");
    ASSERT_EQ(Commands(signIn), (Codes{10, 90}));
    DatagramBody accepted(signIn[1]);
    accepted.U32();
    accepted.U32();
    EXPECT_EQ(accepted.U16(), 9); // the externals version

    // The answer is a 130 with sub-code 60: the list's version, the count, a code and a name for
    // each department, and an empty text at the end.
    Deliver(m_client, 1520, 20, 2001, BCTestBody().U32(1));
    std::vector<BCTestDatagram> got = Received(m_client);
    ASSERT_EQ(Commands(got), (Codes{10, 130}));
    DatagramBody d(got[1]);
    EXPECT_EQ(d.U16(), 60);
    EXPECT_EQ(d.U32(), 4u);
    EXPECT_EQ(d.U32(), 2u);
    EXPECT_EQ(d.U32(), 11u);
    EXPECT_EQ(d.String(), "Sales");
    EXPECT_EQ(d.U32(), 12u);
    EXPECT_EQ(d.String(), "Research");
    EXPECT_EQ(d.String(), "");
    EXPECT_EQ(d.at, d.bytes.size());

    // A 1220 asks for the first record numbered above the one given, present or removed. After 5
    // and after 6 both give 7, so the given number need not exist; from 9 on nothing follows and
    // only the acknowledgement comes. A client can walk the list by sending back the last number
    // it got.
    const struct {
        uint32_t after;
        uint16_t subCode; // 0: no answer
        int32_t number;
        const char* name;
        int32_t type;
    } cases[] = {
        {0, 20, 5, "Whiteboard", 1}, {5, 40, 7, "Old game", 2}, {6, 40, 7, "Old game", 2},
        {7, 20, 9, "Voice", 3},      {9, 0, 0, nullptr, 0},     {1000, 0, 0, nullptr, 0},
    };
    uint16_t sequence = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        Deliver(m_client, 1220, ++sequence, 2001, BCTestBody().U32(c.after));
        got = Received(m_client);
        if (!c.subCode) {
            EXPECT_EQ(Commands(got), (Codes{10}));
            continue;
        }
        ASSERT_EQ(Commands(got), (Codes{10, 130}));
        DatagramBody e(got[1]);
        EXPECT_EQ(e.U16(), c.subCode);
        EXPECT_EQ(int32_t(e.U32()), c.number);
        if (c.subCode == 40) { // a removal: number and type only
            EXPECT_EQ(int32_t(e.U32()), c.type);
            EXPECT_EQ(e.at, e.bytes.size());
            continue;
        }
        EXPECT_EQ(e.String(), c.name);
        EXPECT_EQ(int32_t(e.U32()), c.type);
        for (int i = 0; i < BC_EXTERNAL_TEXTS; ++i)
            EXPECT_EQ(e.String(), std::string(c.name) + " text " + std::to_string(i));
        EXPECT_EQ(e.at, e.bytes.size());
    }

    // A long department list goes as a chain of 870 parts carrying a 130.
    for (int i = 1; i <= 40; ++i)
        Department(i, "Department number " + std::to_string(i), DWORD(100 + i));
    ReloadGlobalSettings();
    // From here the answer is a chain, and the client acknowledges its parts while it collects
    // them.
    m_client.SetAutoAck(true);
    Deliver(m_client, 1520, 60, 2001, BCTestBody().U32(1));
    got = Received(m_client);
    // The acknowledgement and at least two parts; a list that fitted one datagram would not test
    // the chain.
    ASSERT_GE(got.size(), 3u);
    BCTestDatagram joined;
    ASSERT_TRUE(JoinMultipart(std::vector<BCTestDatagram>(got.begin() + 1, got.end()), &joined));
    EXPECT_EQ(joined.command, 130);
    DatagramBody all(joined);
    EXPECT_EQ(all.U16(), 60);
    all.U32();
    ASSERT_EQ(all.U32(), 40u);
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(all.U32(), uint32_t(100 + i));
        EXPECT_EQ(all.String(), "Department number " + std::to_string(i));
    }
    EXPECT_EQ(all.String(), "");
}

// The TEST_P bodies run once for each database the suite names. The test below works on a list of
// its own and needs neither the rig nor a database, so it is a plain TEST.
KIV_DATABASE_SUITE(Registration);

TEST(Externals, LoadingKeepsWholeRecordsThatFitADatagram)
{
    TempFolder folder("ext");
    const std::string conf = folder.Path() + "\\Externals.Conf";
    BCExternalList list;
    EXPECT_EQ(list.LoadExternals(conf.c_str()), 0); // missing
    EXPECT_EQ(list.GetVersion(), 0);
    {
        ZCFileStream file;
        file.Open(conf.c_str(), ZC_MODE_WRIT);
        BCExternal small, large;
        small.number = 3;
        small.present = 1;
        small.name = DuplicateString("Small");
        large.number = 4;
        large.present = 1;
        // A name of 600 characters makes the record too large for a datagram. Loading passes over
        // it and goes on, so the record behind it is still taken.
        large.name = DuplicateString(std::string(600, 'L').c_str());
        BCExternalList::WriteExternal(file, small);
        BCExternalList::WriteExternal(file, large);
        // The same object is written twice under different numbers, 3 and 8, with the large
        // record, 4, between them.
        small.number = 8;
        BCExternalList::WriteExternal(file, small);
    }
    EXPECT_EQ(list.LoadExternals(conf.c_str()), 2);
    // The version is the number of the last record kept.
    EXPECT_EQ(list.GetVersion(), 8);
    ASSERT_NE(list.FindNextExternal(3), nullptr);
    // The record after 3 is 8, because 4 was not kept. A start below the first number, such as -5,
    // gives the first record.
    EXPECT_EQ(list.FindNextExternal(3)->number, 8);
    EXPECT_EQ(list.FindNextExternal(8), nullptr);
    EXPECT_EQ(list.FindNextExternal(-5)->number, 3);
    // A load that finds no file still empties the list, so the records of the earlier load do not
    // stay behind.
    EXPECT_EQ(list.LoadExternals((folder.Path() + "\\none").c_str()), 0);
    EXPECT_EQ(list.GetCount(), 0);
}
