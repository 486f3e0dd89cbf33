/*
 * Tests the rules of AddMultipleOptions. Linking clears and locks compression, encryption, history
 * and deleting the original, and unlinking frees them again unchecked. Only deleting asks before
 * adding, and a source is deleted only after a successful unlinked add.
 */
#include "store/AddMultipleOptions.h"

#include <gtest/gtest.h>

using namespace borvik;

namespace {

// Turns every storing option on, so each test can see which ones a rule clears.
AddMultipleOptions AllStoring()
{
    AddMultipleOptions options;
    options.Compress = options.Encrypt = options.History = options.DeleteOriginal = true;
    return options;
}

}  // namespace

TEST(AddMultipleOptions, LinkingClearsAndLocksTheStoringOptions)
{
    const AddMultipleOptions linked = WithLinkFiles(AllStoring(), true);
    EXPECT_TRUE(linked.Link);
    EXPECT_FALSE(linked.Compress);
    EXPECT_FALSE(linked.Encrypt);
    EXPECT_FALSE(linked.History);
    EXPECT_FALSE(linked.DeleteOriginal);
    // Once linked, the storing options are locked, and since deleting is off there is nothing to
    // ask.
    EXPECT_FALSE(StoringOptionsUsable(linked));
    EXPECT_FALSE(AsksBeforeAdding(linked));

    // Unlinking frees them again; they stay unchecked.
    const AddMultipleOptions unlinked = WithLinkFiles(linked, false);
    EXPECT_FALSE(unlinked.Link);
    EXPECT_TRUE(StoringOptionsUsable(unlinked));
    EXPECT_FALSE(unlinked.Compress || unlinked.Encrypt || unlinked.History || unlinked.DeleteOriginal);

    // Without linking the choices are left as they are.
    const AddMultipleOptions kept = WithLinkFiles(AllStoring(), false);
    // Passing false to options that were never linked changes nothing.
    EXPECT_TRUE(kept.Compress && kept.Encrypt && kept.History && kept.DeleteOriginal);
}

TEST(AddMultipleOptions, OnlyDeletingAsksFirst)
{
    AddMultipleOptions options = AllStoring();
    // DeleteOriginal alone decides: the other three options are still set when it is turned off
    // below.
    EXPECT_TRUE(AsksBeforeAdding(options));
    options.DeleteOriginal = false;
    EXPECT_FALSE(AsksBeforeAdding(options));
}

TEST(AddMultipleOptions, ASourceIsDeletedOnlyOnceItIsStored)
{
    struct Case {
        bool deleteOriginal;
        bool link;
        std::int64_t id;
        bool deleted;
    } cases[] = {
        {true, false, 12, true},
        {true, false, -1, false},  // adding failed: the source is the only copy
        {false, false, 12, false},
        {true, true, 12, false},   // a linked document is its source
    };
    for (const Case& c : cases) {
        AddMultipleOptions options;
        options.DeleteOriginal = c.deleteOriginal;
        options.Link = c.link;
        // Deletion needs DeleteOriginal and no link, and an id of -1 from a failed add rules it
        // out.
        EXPECT_EQ(DeleteSourceAfterAdding(options, c.id), c.deleted) << c.deleteOriginal << c.link << c.id;
    }
}
