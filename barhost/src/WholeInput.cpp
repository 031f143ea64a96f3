/*
 * Reads a job's input into bars through callbacks on one open file, by offset or in sequence
 * depending on the kind of file.
 */
#include "src/WholeInput.h"

#include "src/FileIo.h"

#include <cstdint>
#include <span>

CsvReadResult ReadWholeInput(const Job& job) {
    InputFile file(job.Input);
    CsvReadOptions csv = job.Csv;
    // The job's thread count replaces the one in its CSV options.
    csv.Threads = job.Threads;
    return file.IsRegularFile()
               ? ReadCsvBarsAt([&file](std::uint64_t offset,
                                       std::span<char> buffer) { return file.ReadAt(offset, buffer); },
                               file.SizeHint(), csv)
               : ReadCsvBars([&file](std::span<char> buffer) { return file.Read(buffer); }, file.SizeHint(),
                             csv);
}
