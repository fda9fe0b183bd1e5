// The MP3 page of the main window on the workshop's collection, driven
// through its controls: tree and filters, rating, the tag write on save, the
// delete with file, and the player on a fake sound output.
#include "app/fMain.h"
#include "extras/ExtrasPage.h"
#include "extras/MP3Page.h"
#include "extras/fMP3Aend.h"
#include "extras/fMP3Integrieren.h"
#include "extras/uMP3Audio.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "common/GridContext.h"
#include "common/fPBar.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopMP3.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QSplitter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Sound output that only remembers what would sound.
struct TFakeSound {
    QStringList sounding;  // titles audible now
    QStringList started;   // every title started, in order
    // The page reads this as the output's starting volume; the player test derives the slider
    // position 71 from it.
    double volume = 0.5;
};

// Stands in for a real output. The page owns the object made by the factory, so what the tests
// look at is kept in the TFakeSound of the fixture and not in here. Time does not pass by itself:
// the position changes through SetPositionSeconds and Stop, and a title ends when a test calls
// End.
class TFakeAudio : public TMP3Audio {
public:
    explicit TFakeAudio(TFakeSound* s) : s_(s) {}
    bool Available() const override { return true; }
    QString Name() const override { return QStringLiteral("fake"); }
    // The old title stops before the new file is looked at. When the file is missing, Load
    // therefore returns false with nothing loaded and nothing sounding.
    bool Load(const QString& path) override
    {
        Stop();
        if (!QFile::exists(path)) return false;
        file_ = path;
        return true;
    }
    // Does nothing without a file or while the title already sounds, so it is listed once. A start
    // is recorded at position 0; playing on from a later position makes the title audible without
    // counting it as started again.
    void Play() override
    {
        if (file_.isEmpty() || s_->sounding.contains(file_)) return;
        if (pos_ == 0) s_->started << file_;
        s_->sounding << file_;
    }
    void Pause() override { s_->sounding.removeAll(file_); }
    void Stop() override
    {
        // Pause finds the title by its file name, so it has to run before the name is cleared. The
        // other way round the title would stay in the list of audible ones.
        Pause();
        file_.clear();
        pos_ = 0;
    }
    bool Loaded() const override { return !file_.isEmpty(); }
    double LengthSeconds() const override { return 2.6; }
    double PositionSeconds() const override { return pos_; }
    void SetPositionSeconds(double s) override { pos_ = s; }
    double Volume() const override { return s_->volume; }
    void SetVolume(double v) override { s_->volume = v; }
    // The player's status says the title has ended.
    void End()
    {
        // The title is taken out of the audible ones before the callback runs, because the page
        // may load and start the next title from inside it.
        Pause();
        if (OnEnded) OnEnded();
    }
    double pos_ = 0;

private:
    // Belongs to the fixture, not to this object; it has to outlive the player.
    TFakeSound* s_;
    QString file_;
};

// Builds the workshop, adds the collection and then creates the main window, in the order of the
// members. The collection comes before the window so that the page finds its rows and files when
// it opens. Each test gets its own set and may change or remove files freely.
struct MP3Page : ::testing::Test {
    TWorkshop w;
    TWorkshopMP3 m = AddWorkshopMP3(w);
    TfrmMain* main = w.Main();
    TMP3Page* page = main->Extras->MP3;
    TFakeSound sound;

    void SetUp() override
    {
        ASSERT_NE(page, nullptr);
        // Set before a title is played, so that the page gets the fake when it creates its output.
        // The output is made through this factory, which is also what makes the cast in Fake()
        // valid.
        page->AudioFactory = [this] { return std::make_unique<TFakeAudio>(&sound); };
        // Both tab levels are selected, as a user would do it. The checks after this ensure that
        // the tab is shown and its list is open, so a failing test is not blamed on a closed
        // dataset.
        main->pgMain->setCurrentWidget(main->Tab(QStringLiteral("tabExtras")));
        main->pgExtra->setCurrentWidget(main->Tab(QStringLiteral("tabExtraMP3")));
        ASSERT_TRUE(main->pgExtra->isTabVisible(main->pgExtra->indexOf(main->Tab(QStringLiteral("tabExtraMP3")))));
        ASSERT_TRUE(page->qMP3.Active());
    }
    TFakeAudio* Fake() { return static_cast<TFakeAudio*>(page->Audio()); }
    // Follows the captions from the top level down, one level per entry, and returns null as soon
    // as one is missing. An empty caption is matched like any other, which is how the video
    // without an artist is found.
    QTreeWidgetItem* Node(const QStringList& path)
    {
        QTreeWidgetItem* at = nullptr;
        for (const QString& p : path) {
            const int n = at ? at->childCount() : page->tvMP3->topLevelItemCount();
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < n && !found; ++i) {
                QTreeWidgetItem* c = at ? at->child(i) : page->tvMP3->topLevelItem(i);
                if (c->text(0) == p) found = c;
            }
            if (!found) return nullptr;
            at = found;
        }
        return at;
    }
    // Reads the list by moving the page's own dataset and leaves it on the first row. A test that
    // needs a certain row has to call Goto after this, not before.
    QStringList Titles()
    {
        QStringList t;
        for (page->qMP3.First(); !page->qMP3.Eof(); page->qMP3.Next())
            t << page->qMP3.FieldByName(QStringLiteral("IDV2Titel"))->AsString();
        page->qMP3.First();
        return t;
    }
    // The ASSERT ends this helper only. The calling test is marked as failed but goes on with the
    // row that was current.
    void Goto(qint64 id) { ASSERT_TRUE(page->qMP3.Locate(QStringLiteral("ID"), id)); }
};

TEST_F(MP3Page, TreeNodesAndFiltersChooseTheRows)
{
    ASSERT_NE(Node({"Musik", "Alpha", "First Light"}), nullptr);
    ASSERT_NE(Node({"Musik", "Beta", "Best.Of"}), nullptr);
    ASSERT_NE(Node({"Video", ""}), nullptr);  // the video has no artist
    ASSERT_NE(Node({"Playliste"}), nullptr);
    EXPECT_EQ(Titles().size(), 4);  // "*": every row
    page->tvMP3->setCurrentItem(Node({"Musik", "Alpha", "First Light"}));
    EXPECT_EQ(Titles(), QStringList({"Noon", "Dawn"}));  // by track: Noon has none
    page->tvMP3->setCurrentItem(Node({"Video"}));
    EXPECT_EQ(Titles(), QStringList({"demo"}));
    page->tvMP3->setCurrentItem(Node({"Playliste"}));
    EXPECT_EQ(Titles().size(), 4);

    // Quick search with the filter: a "begins with" search over the texts; "%" is literal.
    QTest::mouseClick(page->spFilterMP3, Qt::LeftButton);
    // Typed key by key, since the search reacts to the input in the field. The small "no" finds
    // "Noon", so case does not matter.
    QTest::keyClicks(page->edSchnellsucheMP3, QStringLiteral("no"));
    EXPECT_EQ(Titles(), QStringList({"Noon"}));
    page->edSchnellsucheMP3->clear();
    QTest::keyClicks(page->edSchnellsucheMP3, QStringLiteral("*light"));
    // The * allows a match inside the text, and the album "First Light" counts as well as the
    // title, so both of its titles appear.
    EXPECT_EQ(Titles(), QStringList({"Noon", "Dawn"}));
    page->edSchnellsucheMP3->clear();
    QTest::keyClicks(page->edSchnellsucheMP3, QStringLiteral("%"));
    // Taken literally, % asks for a text beginning with a percent sign, and there is none. As a
    // wildcard it would have shown the whole collection.
    EXPECT_TRUE(Titles().isEmpty());

    // Enter switches the filter off again; the artist toggle keeps the current row's artist.
    QTest::keyClick(page->edSchnellsucheMP3, Qt::Key_Return);
    EXPECT_FALSE(page->spFilterMP3->isChecked());
    Goto(m.idX);
    QTest::mouseClick(page->spMP3FilterArtist, Qt::LeftButton);
    // x is the one title by "Beta". The other three rows show that the filter takes the artist
    // from the current row and not from the tree node.
    EXPECT_EQ(Titles(), QStringList({"x"}));
}

TEST_F(MP3Page, RatingButtonsStepAndStopAtTheEnds)
{
    Goto(m.idDawn);
    QTest::mouseClick(page->btnMP3RatingP, Qt::LeftButton);
    TField* r = page->qMP3.FieldByName(QStringLiteral("Rating"));
    EXPECT_EQ(r->AsInteger(), 1);
    // The field is closed to typing in the grid, yet the buttons can change it. The check comes
    // after a click, so it also shows that the step leaves it read-only.
    EXPECT_TRUE(r->ReadOnly());
    // From 1 it takes 11 clicks to reach -10. The remaining 14 have to leave it there.
    for (int i = 0; i < 25; ++i) QTest::mouseClick(page->btnMP3RatingM, Qt::LeftButton);
    EXPECT_EQ(r->AsInteger(), -10);
    QTest::mouseClick(page->spMSave, Qt::LeftButton);
    // The clicks change the row being edited; the value reaches the table with the save.
    EXPECT_EQ(w.Value("SELECT Rating FROM mp3 WHERE ID=?", {m.idDawn}).toInt(), -10);
    // The image indexes run up to 23, the one for an unrated row, so 24 images are needed.
    EXPECT_EQ(page->MP3RatingImages().size(), 24);
}

TEST_F(MP3Page, TheKindButtonsMarkTheRowAsMusicOrVideo)
{
    Goto(m.idDawn);
    auto* video = main->findChild<QRadioButton*>(QStringLiteral("rbMP3Video"));
    auto* music = main->findChild<QRadioButton*>(QStringLiteral("rbMP3Musik"));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isChecked());
    QTest::mouseClick(video, Qt::LeftButton);
    // The click on the button puts the row into edit mode by itself, and the new kind is pending
    // until it is saved.
    EXPECT_TRUE(page->qMP3.IsEditing());
    EXPECT_EQ(page->qMP3.FieldByName(QStringLiteral("FileTyp"))->AsInteger(), 2);
    QTest::mouseClick(page->spMSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT FileTyp FROM mp3 WHERE ID=?", {m.idDawn}).toInt(), 2);
    Goto(m.idDawn);
    QTest::mouseClick(music, Qt::LeftButton);
    EXPECT_EQ(page->qMP3.FieldByName(QStringLiteral("FileTyp"))->AsInteger(), 1);
    // Back to music is pending here but not saved, so after the abort the table still holds the 2
    // from the first save.
    QTest::mouseClick(page->spMAbort, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT FileTyp FROM mp3 WHERE ID=?", {m.idDawn}).toInt(), 2);
}

TEST_F(MP3Page, SavingAnArtistEditWritesTheFile)
{
    Goto(m.idNoon);
    // Makes sure that the file starts with an old ID3v1 tag. Without it the later check that the
    // tag is gone would pass for nothing.
    ASSERT_TRUE(RunId3v2({"-l", m.Noon}).contains(QStringLiteral("id3v1 tag info")));
    page->qMP3.Edit();
    page->qMP3.FieldByName(QStringLiteral("IDV2Artist"))->SetAsString(QStringLiteral("Gamma"));
    QTest::mouseClick(page->spMSave, Qt::LeftButton);
    EXPECT_FALSE(page->qMP3.IsEditing());
    const QString listing = RunId3v2({"-l", m.Noon});
    // The save writes the artist into the file's ID3v2 tag as well as into the row, so the two
    // stay alike. The old tag is removed, as it would still carry the former artist.
    EXPECT_TRUE(listing.contains(QStringLiteral("TPE1 (Lead performer(s)/Soloist(s)): Gamma"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("No ID3v1 tag"))) << listing.toStdString();
    EXPECT_EQ(w.Value("SELECT IDV2Artist FROM mp3 WHERE ID=?", {m.idNoon}).toString(), QStringLiteral("Gamma"));
}

TEST_F(MP3Page, AFailedTagWriteLeavesTheRowAndNamesTheFile)
{
    Goto(m.idDawn);
    // The row stays as it is, but its file is now plain text under an .mp3 name, so writing the
    // tags fails.
    WriteTestFile(m.Dawn, "no MPEG audio here");
    page->qMP3.Edit();
    page->qMP3.FieldByName(QStringLiteral("IDV2Artist"))->SetAsString(QStringLiteral("Gamma"));
    try {
        page->qMP3.Post();
        // Reached only if Post throws nothing, which would mean that the failed write went
        // unnoticed.
        ADD_FAILURE() << "the post went through";
    } catch (const Exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(m.Dawn)) << e.what();
    }
    // The dataset stays in edit mode with the user's input, and the table keeps "Alpha". The
    // failure of the file thus stops the row from being stored, and the two do not drift apart.
    EXPECT_TRUE(page->qMP3.IsEditing());
    EXPECT_EQ(w.Value("SELECT IDV2Artist FROM mp3 WHERE ID=?", {m.idDawn}).toString(), QStringLiteral("Alpha"));
    // Drops the pending change, so the window does not close on a row that cannot be posted.
    page->qMP3.Cancel();
}

TEST_F(MP3Page, DeleteWithFileNamesTheFileAndDeletesOnlyTheCollectionsOwn)
{
    Goto(m.idDawn);
    {
        TTestResponder r;
        // The question names the file that would go. Answered with no, both the file and the row
        // must remain.
        r.ExpectMessage(m.Dawn, mrNo);
        page->mnMP3Del->trigger();
    }
    EXPECT_TRUE(QFile::exists(m.Dawn));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3 WHERE ID=?", {m.idDawn}).toInt(), 1);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"), mrYes);
        page->mnMP3Del->trigger();
    }
    EXPECT_FALSE(QFile::exists(m.Dawn));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3 WHERE ID=?", {m.idDawn}).toInt(), 0);

    // A row being edited: only the pending change goes.
    Goto(m.idNoon);
    page->qMP3.Edit();
    page->qMP3.FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("x"));
    // No answer is prepared here, as no question is expected: in edit mode the command just
    // cancels the change.
    page->mnMP3Del->trigger();
    EXPECT_FALSE(page->qMP3.IsEditing());
    EXPECT_TRUE(QFile::exists(m.Noon));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3 WHERE ID=?", {m.idNoon}).toInt(), 1);

    // Rows naming files outside the collection, or no media file: the row goes, the file stays.
    const QString outside = w.Dir() + QStringLiteral("/elsewhere/keep.mp3");
    // The two paths fail for different reasons: the first is a music file outside the collection's
    // folder, this one lies inside it but has no media extension.
    const QString notes = m.Folder + QStringLiteral("/Alpha/notes.txt");
    WriteMP3Frames(outside);
    WriteTestFile(notes, "remarks");
    for (const QString& path : {outside, notes}) {
        const qint64 id = WorkshopInsert(w.DB(), QStringLiteral("mp3"),
                                         {{"Handbuch", path}, {"FileTyp", 1}, {"IDV2Titel", QStringLiteral("t")}});
        // The row was inserted past the page, so the list has to be opened again before Goto can
        // find it.
        page->MP3Open();
        Goto(id);
        TTestResponder r;
        r.ExpectMessage(path, mrYes);
        page->mnMP3Del->trigger();
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3 WHERE ID=?", {id}).toInt(), 0) << path.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    // A file another row still names stays too.
    const qint64 twin = WorkshopInsert(w.DB(), QStringLiteral("mp3"),
                                       {{"Handbuch", m.Noon}, {"FileTyp", 1}, {"IDV2Titel", QStringLiteral("Noon 2")}});
    page->MP3Open();
    Goto(twin);
    {
        TTestResponder r;
        r.ExpectMessage(m.Noon, mrYes);
        page->mnMP3Del->trigger();
    }
    // The first row of "Noon" still names this file. Deleting it with the twin would leave that
    // row without its file.
    EXPECT_TRUE(QFile::exists(m.Noon));
}

TEST_F(MP3Page, PlayerVolumeContinuationAndStop)
{
    // Playing on follows the rows of the list, so the tree node fixes both the titles and their
    // order: Noon, Dawn, x.
    page->tvMP3->setCurrentItem(Node({"Musik"}));
    EXPECT_EQ(Titles(), QStringList({"Noon", "Dawn", "x"}));
    Goto(m.idNoon);
    EXPECT_TRUE(page->panMP3Play->isVisibleTo(page->tabExtraMP3));
    QTest::mouseClick(page->spMP3Play, Qt::LeftButton);
    ASSERT_NE(Fake(), nullptr);
    // The volume is the square of the slider position: the root of 0.5 is 0.707, shown as 71. The
    // other way, 50 gives 0.5 * 0.5 = 0.25 and 100 gives 1.
    EXPECT_EQ(page->tbMP3Laut->value(), 71);  // the output's 0.5 on the square curve
    page->tbMP3Laut->setValue(50);
    EXPECT_DOUBLE_EQ(sound.volume, 0.25);
    page->tbMP3Laut->setValue(100);
    EXPECT_DOUBLE_EQ(sound.volume, 1.0);
    EXPECT_EQ(sound.sounding, QStringList({m.Noon}));
    EXPECT_EQ(page->MP3PlayState, 1);
    // The main window has to report the same state as the page: 0 stopped, 1 playing, 2 paused.
    EXPECT_EQ(main->MP3PlayState(), 1);
    EXPECT_EQ(page->lbMP3PlayTitel->text(), QStringLiteral("Alpha\r\nFirst Light\r\nNoon"));

    // The end of each title starts the next row; a missing file is passed over.
    QFile::remove(m.Dawn);
    // Noon ends and Dawn is next in the list, but its file has just been removed. The player goes
    // on to x instead of stopping there.
    Fake()->End();
    EXPECT_EQ(sound.sounding, QStringList({m.X}));
    EXPECT_EQ(page->MP3PlayID, m.idX);
    // After the last playable row the player stops.
    Fake()->End();
    EXPECT_TRUE(sound.sounding.isEmpty());
    EXPECT_EQ(page->MP3PlayState, 0);
    EXPECT_EQ(main->MP3PlayState(), 0);
    // Each title was started once and in list order, and the missing one not at all.
    EXPECT_EQ(sound.started, QStringList({m.Noon, m.X}));
    EXPECT_FALSE(page->spMP3Stop->isEnabled());
    EXPECT_EQ(page->lbMP3Zeit->text(), QStringLiteral("0:00"));
}

TEST_F(MP3Page, SwitchingTitlesLeavesOneSounding)
{
    Goto(m.idDawn);
    QTest::mouseClick(page->spMP3Play, Qt::LeftButton);
    Goto(m.idX);
    QTest::mouseClick(page->spMP3Play, Qt::LeftButton);
    // The second play has to stop the first title. The fake keeps a list of what sounds, so two
    // titles at once would show up as two entries.
    EXPECT_EQ(sound.sounding, QStringList({m.X}));
    // Pause, then play on another row: that row's title instead of resuming.
    QTest::mouseClick(page->spMP3Pause, Qt::LeftButton);
    EXPECT_EQ(page->MP3PlayState, 2);
    EXPECT_TRUE(sound.sounding.isEmpty());
    Goto(m.idNoon);
    QTest::mouseClick(page->spMP3Play, Qt::LeftButton);
    // The player compares the current row with the paused title. On the same row play would go on;
    // here the paused x is dropped and Noon starts.
    EXPECT_EQ(sound.sounding, QStringList({m.Noon}));
    // Play on a row whose file is gone: nothing keeps sounding.
    QFile::remove(m.Dawn);
    Goto(m.idDawn);
    QTest::mouseClick(page->spMP3Play, Qt::LeftButton);
    // Noon was sounding when play was pressed on the missing file. It must not go on, as the
    // player would then sound a title other than the chosen one.
    EXPECT_TRUE(sound.sounding.isEmpty());
    EXPECT_EQ(page->MP3PlayState, 0);
    // Deleting the playing row stops the player.
    Goto(m.idX);
    QTest::mouseClick(page->spMP3Play, Qt::LeftButton);
    ASSERT_EQ(sound.sounding, QStringList({m.X}));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("löschen"), mrYes);
        QTest::mouseClick(page->spMDelete, Qt::LeftButton);
    }
    EXPECT_TRUE(sound.sounding.isEmpty());
    // The player may not keep a title whose row is gone, though the file itself is still there.
    EXPECT_EQ(page->MP3PlayState, 0);
    EXPECT_TRUE(QFile::exists(m.X));  // the toolbar's delete keeps the file
}

TEST_F(MP3Page, GlobalChangesOfAnArtistsRowsReachTheirFiles)
{
    page->tvMP3->setCurrentItem(Node({"Musik", "Alpha"}));
    ASSERT_EQ(Titles(), QStringList({"Noon", "Dawn"}));
    {
        TTestResponder r;
        // The function runs while the dialog is open and plays the user; afterwards the dialog
        // closes with OK. The cast relies on the dialog's name given here.
        r.ExpectModal(QStringLiteral("frmMP3Aend"), mrOK, [](QWidget* d) {
            auto* dlg = static_cast<TfrmMP3Aend*>(d);
            EXPECT_FALSE(dlg->btnOK->isEnabled());  // nothing ticked yet
            // Typing into a field ticks its box, and the ticked fields are the ones written. The
            // artist, unticked again by clearing it, therefore stays as it was in the rows.
            dlg->edJahr->setText(QStringLiteral("1999"));
            dlg->edArtist->clear();  // an empty artist unticks itself
            EXPECT_FALSE(dlg->chkArtist->isChecked());
            EXPECT_TRUE(dlg->chkJahr->isChecked());
        });
        page->mnMP3GlobAend->trigger();
    }
    // Asks for the new year and the old artist together, so a cleared artist would show as 0 here.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3 WHERE IDV2Year='1999' AND IDV2Artist='Alpha'").toInt(), 2);
    EXPECT_EQ(w.Value("SELECT IDV2Year FROM mp3 WHERE ID=?", {m.idX}).toString(), QString());
    for (const QString& f : {m.Dawn, m.Noon})
        EXPECT_TRUE(RunId3v2({"-l", f}).contains(QStringLiteral("TYER (Year): 1999"))) << f.toStdString();
}

TEST_F(MP3Page, ReadingAFolderFromTheMenuRebuildsTreeAndList)
{
    const QString folder = w.Dir() + QStringLiteral("/more");
    // An untagged file: the nodes "Delta" and "Live" come from its folders.
    WriteMP3Frames(folder + QStringLiteral("/Delta/Live/song.mp3"));
    {
        TTestResponder r;
        r.ExpectDirectory(QStringLiteral("Verzeichnis einlesen"), folder);
        page->mnMP3ReadVerz->trigger();
    }
    EXPECT_NE(Node({"Musik", "Delta", "Live"}), nullptr);
    // The four rows known before and the new one. The tree has been rebuilt too, so the new nodes
    // can be found without opening the page again.
    EXPECT_EQ(Titles().size(), 5);
    // The collection's four rows lie outside the folder just read.
    EXPECT_EQ(main->stBarPanel1->text(), QStringLiteral("4"));
}

TEST_F(MP3Page, ImportWindowStagesProposesAndKeepsItsStartButtonHonest)
{
    page->mnMP3Integrieren->trigger();
    TfrmMP3Integrieren* f = page->frmMP3Integrieren;
    ASSERT_NE(f, nullptr);
    const QString folder = w.Dir() + QStringLiteral("/new");
    const QString copy = folder + QStringLiteral("/Alpha/First Light/01 Dawn.mp3");
    // QFile::copy creates no folders, so the path has to exist first.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    ASSERT_TRUE(QFile::copy(m.Dawn, copy));
    WriteMP3Frames(folder + QStringLiteral("/Omega/One/fresh.mp3"));
    f->edDir->setText(folder);
    // Enter in the folder field starts the staging.
    QTest::keyClick(f->edDir, Qt::Key_Return);
    TZQuery* q = f->Staging.qMem();
    ASSERT_EQ(q->RecordCount(), 2);
    ASSERT_TRUE(q->Locate(QStringLiteral("Handbuch"), copy));
    // The copy has the same tags and bit rate as the collection's Dawn, so it is proposed as 2.
    // The grid shows that number as a text.
    EXPECT_EQ(q->FieldByName(QStringLiteral("Action"))->DisplayText(), QStringLiteral("nicht Kopieren"));
    QTest::mouseClick(f->spAkOverwrite, Qt::LeftButton);
    QTest::mouseClick(f->spMSave, Qt::LeftButton);
    // The button sets the proposal to 3, overwriting, and the save stores it in the staging list.
    // The collection itself is not touched by this.
    EXPECT_EQ(q->FieldByName(QStringLiteral("Action"))->AsInteger(), 3);
    // A tag edit of a staged row goes into that file at once.
    q->Edit();
    q->FieldByName(QStringLiteral("IDV2Titel"))->SetAsString(QStringLiteral("Dawn (Live)"));
    QTest::mouseClick(f->spMSave, Qt::LeftButton);
    EXPECT_TRUE(RunId3v2({"-l", copy}).contains(QStringLiteral("TIT2 (Title/songname/content description): Dawn (Live)")));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Leider derzeit nicht unterstützt."), mrOK);
        QTest::mouseClick(f->btnStart, Qt::LeftButton);
    }
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM mp3").toInt(), 4);  // nothing was integrated
    f->close();
    // Closing keeps the window object, so the page's pointer stays valid and the menu can show the
    // same window again.
    EXPECT_EQ(page->frmMP3Integrieren, f);  // kept for the next use
}

TEST_F(MP3Page, ImportWindowFiltersSearchesAndChangesTheStagedFiles)
{
    page->mnMP3Integrieren->trigger();
    TfrmMP3Integrieren* f = page->frmMP3Integrieren;
    ASSERT_NE(f, nullptr);
    const QString folder = w.Dir() + QStringLiteral("/new");
    const QString copy = folder + QStringLiteral("/Alpha/First Light/01 Dawn.mp3");
    QDir().mkpath(QFileInfo(copy).absolutePath());
    ASSERT_TRUE(QFile::copy(m.Dawn, copy));
    const QString fresh = folder + QStringLiteral("/Omega/One/fresh.mp3");
    WriteMP3Frames(fresh);
    RunId3v2({"-a", "Omega", "-A", "One", "-t", "Fresh", fresh});
    // Calls the handler for a chosen folder directly, so no folder dialog has to be answered. It
    // stages the folder just as Enter in the field does.
    f->edDirAcceptDirectory(folder);
    TZQuery* q = f->Staging.qMem();
    ASSERT_EQ(q->RecordCount(), 2);
    // Three of the four rows: the video "demo" is left out at first.
    EXPECT_EQ(f->qMP3.RecordCount(), 3);  // the collection's music
    EXPECT_EQ(frmPBar, nullptr);  // the progress window went with the staging

    // The artist toggle narrows both lists to the staged row's artist.
    ASSERT_TRUE(q->Locate(QStringLiteral("Handbuch"), copy));
    QTest::mouseClick(f->spMP3FilterArtist, Qt::LeftButton);
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(f->qMP3.RecordCount(), 2);  // Dawn and Noon of "Alpha"

    // Global changes reach the listed staged files only.
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmMP3Aend"), mrOK, [](QWidget* d) {
            auto* dlg = static_cast<TfrmMP3Aend*>(d);
            // The dialog opens with the values of the current staged row. Only the year is changed
            // afterwards.
            EXPECT_EQ(dlg->edArtist->text(), QStringLiteral("Alpha"));
            dlg->edJahr->setText(QStringLiteral("1999"));
            EXPECT_TRUE(dlg->chkJahr->isChecked());
        });
        QTest::mouseClick(f->btnGlobAend, Qt::LeftButton);
        // Checks here, before the results are looked at, that the dialog really came up; otherwise
        // the missing year would be the first thing to fail.
        r.Verify();
    }
    EXPECT_TRUE(RunId3v2({"-l", copy}).contains(QStringLiteral("TYER (Year): 1999")));
    // The file by "Omega" was filtered out when the change was made, so neither its tags nor its
    // staged row may carry the year.
    EXPECT_FALSE(RunId3v2({"-l", fresh}).contains(QStringLiteral("1999")));
    QTest::mouseClick(f->spMP3FilterArtist, Qt::LeftButton);
    EXPECT_EQ(q->RecordCount(), 2);
    ASSERT_TRUE(q->Locate(QStringLiteral("Handbuch"), fresh));
    EXPECT_TRUE(q->FieldByName(QStringLiteral("IDV2Year"))->AsString().isEmpty());

    // The quick search: "*" puts the filter down and searches inside the names.
    f->edSchnellsucheMP3->setFocus();
    QTest::keyClicks(f->edSchnellsucheMP3, QStringLiteral("*oon"));
    EXPECT_TRUE(f->spFilterMP3->isChecked());
    // Of the collection only "Noon" contains "oon". The search works on the collection's list,
    // beside the staged one.
    ASSERT_EQ(f->qMP3.RecordCount(), 1);
    EXPECT_EQ(f->qMP3.FieldByName(QStringLiteral("IDV2Titel"))->AsString(), QStringLiteral("Noon"));
    // Enter lifts it again: all rows, no longer only the music.
    QTest::keyClick(f->edSchnellsucheMP3, Qt::Key_Return);
    EXPECT_FALSE(f->spFilterMP3->isChecked());
    // The video is now included, which is why this is one more than the 3 at the start.
    EXPECT_EQ(f->qMP3.RecordCount(), 4);

    // The genre column's editor offers the collection's music genres.
    QWidget* editor = nullptr;
    // Calls the grid's event the way the grid does before editing a cell. The handler answers by
    // putting its own control into the editor variable, which stays null if it offers none.
    f->grdMP3->OnSelectEditor(f->grdMP3, 0, q->FieldByName(QStringLiteral("IDV2Genre")), editor);
    auto* genre = dynamic_cast<TDBComboBox*>(editor);
    ASSERT_NE(genre, nullptr);
    // findText returns -1 for a missing entry. Asking for at least 1 also demands that "Rock" is
    // not the first entry of the list.
    EXPECT_GE(genre->findText(QStringLiteral("Rock")), 1);
    EXPECT_EQ(genre->DataField(), QStringLiteral("IDV2Genre"));
    f->close();
}

TEST_F(MP3Page, ImportWindowKeepsTheWidthOfItsCollectionPanel)
{
    TestTempDir dir;
    // The file for the column and panel widths is a setting of the whole program. It is pointed at
    // a temporary folder for this test and put back at the end.
    const QString saved = GridContext().TableFile;
    GridContext().TableFile = dir.File(QStringLiteral("Vanto.tab"));
    page->mnMP3Integrieren->trigger();
    TfrmMP3Integrieren* f = page->frmMP3Integrieren;
    ASSERT_NE(f, nullptr);
    // Lets Qt lay out the new window first; before that the splitter has no usable sizes.
    QApplication::processEvents();
    const int total = f->splRight->sizes().value(0) + f->splRight->sizes().value(1);
    // The panel is to become 333 wide. A narrower splitter would squeeze the sizes and the later
    // comparison would fail for that reason.
    ASSERT_GT(total, 400);
    f->splRight->setSizes({total - 333, 333});
    ASSERT_EQ(f->panRight->width(), 333);
    // Deletes the window instead of closing it, because closing keeps it alive. Its end is where
    // the width is written, and the page's pointer has to become null so that the menu builds a
    // new window.
    delete f;
    EXPECT_EQ(page->frmMP3Integrieren, nullptr);
    QFile file(GridContext().TableFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("frmMP3Integrieren=333")));
    file.close();
    // The next window opens with that width.
    page->mnMP3Integrieren->trigger();
    ASSERT_NE(page->frmMP3Integrieren, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(page->frmMP3Integrieren->panRight->width(), 333);
    // This window writes its width as well, so it has to go while the temporary file is still set.
    delete page->frmMP3Integrieren;
    GridContext().TableFile = saved;
}

TEST_F(MP3Page, ImportExportMenuOpensOnARightClickToo)
{
    ASSERT_TRUE(page->spMExp->isEnabled());
    // Sends the signal that Qt gives for a right click, with a point inside the button, instead of
    // relying on the platform to turn a mouse event into it.
    emit page->spMExp->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(page->popMP3->isVisible());
    // An open popup would take the input of whatever comes next, so it is closed here.
    page->popMP3->hide();
}

TEST_F(MP3Page, ARowWithoutNamesIsRefused)
{
    QTest::mouseClick(page->spMNew, Qt::LeftButton);
    ASSERT_TRUE(page->qMP3.IsEditing());
    {
        TTestResponder r;
        // The message tells the user which field is missing; the prepared answer closes it, and
        // the save ends without writing.
        r.ExpectMessage(QStringLiteral("Bitte Bezeichnung eingeben! (MP3: Titel)"), mrOK);
        QTest::mouseClick(page->spMSave, Qt::LeftButton);
    }
    // The new row stays open for the user to fill in. Cancel then removes it, so nothing is
    // pending at the end.
    EXPECT_TRUE(page->qMP3.IsEditing());
    page->qMP3.Cancel();
}

// Writes the workshop with its collection and its documents into
// $VANTO_FIXTURE_OUT, to look at the pages: build/vanto "$VANTO_FIXTURE_OUT/Vanto.ini".
TEST(MP3Look, DISABLED_WriteWorkshop)
{
    // The DISABLED_ prefix keeps this out of normal runs; it has to be asked for with the switch
    // for disabled tests. Without a target folder it stops before building anything.
    const QString out = qEnvironmentVariable("VANTO_FIXTURE_OUT");
    ASSERT_FALSE(out.isEmpty());
    TWorkshop w;
    TWorkshopMP3 m = AddWorkshopMP3(w);
    // One good, one bad and one zero rating, with the video left unrated, so the different star
    // images can be seen.
    w.Value("UPDATE mp3 SET Rating=? WHERE ID=?", {4, m.idDawn});
    w.Value("UPDATE mp3 SET Rating=? WHERE ID=?", {-2, m.idNoon});
    w.Value("UPDATE mp3 SET Rating=0, Info='Lieblingsstück' WHERE ID=?", {m.idX});
    AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);  // the document pages of the same workshop
    // The database is closed before its file is copied, so the copy does not miss changes still
    // held by the open connection.
    w.DB().Disconnect();
    // The "/." at the end copies the content of the folder, hidden files included, and not the
    // folder itself, so the ini lies directly in the target.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), w.Dir() + QStringLiteral("/."), out}), 0);
    // The ini names the database and the collection by their folder.
    const QString ini = out + QStringLiteral("/Vanto.ini");
    // The copied ini still points at the workshop's temporary folder, which goes away with the
    // test. Its path is replaced by that of the target wherever it occurs.
    WriteTestFile(ini, QString::fromUtf8(ReadTestFile(ini)).replace(w.Dir(), out).toUtf8());
    // The rows hold full file paths too, so the same replacement is done in the copied database.
    // It runs through the sqlite3 program, which therefore has to be installed for this.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {out + QStringLiteral("/Vanto.sq3"),
                                 QStringLiteral("UPDATE mp3 SET Handbuch=replace(Handbuch,'%1','%2')").arg(w.Dir(), out)}),
              0);
}

}  // namespace
