// Times the web gateway under Wine on loopback: small files one connection
// after another, and large files in 20480-byte blocks. Run by hand:
//   wine build/server/web/http_bench.exe [requests] [megabytes]
#include "BCSettings.h"
#include "BCWebGateway.h"
#include "BCWinsock.h"
#include "SocketTestSupport.h"
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

std::string Fetch(uint16_t port, const char* path)
{
    RawSocket client;
    if (!client.Connect(port))
        return "";
    client.SendAll(std::string("GET ") + path + " HTTP/1.0\r\n\r\n");
    return client.ReceiveAll();
}

void WriteFile(const std::string& path, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    std::string block(65536, 'k');
    for (size_t done = 0; done < size; done += block.size())
        fwrite(block.data(), 1, size - done < block.size() ? size - done : block.size(), f);
    fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? atoi(argv[1]) : 500;
    const int megabytes = argc > 2 ? atoi(argv[2]) : 8;
    if (!LoadWinsock("Ws2_32.dll"))
        return 1;

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string root = std::string(temp) + "kiv_http_bench";
    CreateDirectoryA(root.c_str(), nullptr);
    WriteFile(root + "\\small.txt", 100);
    WriteFile(root + "\\big.bin", size_t(megabytes) << 20);

    BCWebGateway gateway;
    gateway.GetConfig().webRoot = root;
    gateway.GetConfig().port = 0;
    gateway.GetConfig().listenAddress = "127.0.0.1";
    GetServerSettings().enableHttpd = 1;
    if (!gateway.ApplyHttpdSetting())
        return 1;
    const uint16_t port = gateway.GetHttpd()->GetThread()->GetListenPort();

    LARGE_INTEGER t0, t1, t2;
    QueryPerformanceCounter(&t0);
    size_t small = 0;
    for (int i = 0; i < requests; ++i)
        small += Fetch(port, "/small.txt").size();
    QueryPerformanceCounter(&t1);
    size_t big = Fetch(port, "/big.bin").size();
    QueryPerformanceCounter(&t2);

    const double s1 = Seconds(t0, t1), s2 = Seconds(t1, t2);
    printf("small file: %d requests in %.2f s, %.0f requests/s, %.2f ms each (%zu bytes)\n", requests, s1,
           requests / s1, s1 * 1000.0 / requests, small);
    printf("large file: %d MB in %.2f s, %.1f MB/s (%zu bytes)\n", megabytes, s2, double(big) / 1048576.0 / s2, big);

    GetServerSettings().enableHttpd = 0;
    gateway.ApplyHttpdSetting();
    DeleteFileA((root + "\\small.txt").c_str());
    DeleteFileA((root + "\\big.bin").c_str());
    RemoveDirectoryA(root.c_str());
    UnloadWinsock();
    return 0;
}
