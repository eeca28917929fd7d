// The journal of a split set's commit: a small hidden file beside the set
// (image/part_names.hpp names it) that says, while the parts take their
// places one by one, which new file goes to which name and where each old
// one is kept, so that a run stopped at any point (killed, the power cut)
// leaves what the next run needs to make the set whole again.
//
// The rule: the journal is written once every new part is complete and on
// the disk, saying "forward"; from then on an interrupted commit is finished
// (rolled forward): the next run moves the new parts still waiting into place
// and removes the old ones. Only a commit that fails in its own run (a part
// refused its place) turns back: the journal first says "back", and the old
// set is put back, by that run or, if it too is stopped, by the next.
#pragma once

#include "image/image_writer.hpp"
#include "image/stream.hpp"

#include <memory>
#include <string>
#include <vector>

namespace diskorra {

class SetJournal final : public CommitRecord {
public:
    // setPath: the set's own name (NAME.EXT); stale: files of an older set of
    // that name past the new set's last part, which go with the old set.
    SetJournal(std::string setPath, std::vector<std::string> stale, StreamOpener open);
    ~SetJournal() override;

    void begin(const std::vector<const Stream*>& parts) override;
    void published() override;
    void rollingBack() override;
    void done() override;

private:
    struct Entry {
        std::string name;    // in the set's directory
        std::string pending; // the new file, until it takes name's place ("" for a stale part)
        std::string kept;    // where the old file at name is kept ("" when there was none)
    };
    void write(const char* state);
    std::string inDirectory(const std::string& name) const;

    std::string setPath_;
    std::string dir_;
    std::vector<Entry> parts_;
    std::vector<Entry> stale_;
    std::size_t staleMoved_ = 0;
    StreamOpener open_;
    std::unique_ptr<Stream> held_; // the journal, held while the commit runs, so that no other run takes it over
};

// Makes the set at setPath whole again when a stopped commit left its
// journal (finishing it or putting the old set back, as the journal says),
// and removes the hidden files stopped runs writing the set or its parts left
// (those no running program holds). Returns whether there was a journal.
// Throws ImageError naming the set when the journal cannot be read or acted
// on, or when another run is committing the set now.
// alongside: paths of files committed with the set (see ImageOptions::companion),
// whose hidden files count as the set's.
bool repairSet(const std::string& setPath, const StreamOpener& open, const std::vector<std::string>& alongside = {});

} // namespace diskorra
