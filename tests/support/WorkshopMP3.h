#pragma once
// The workshop's music collection: media files made here (MPEG frames written
// by the test, tagged with id3v2) in a collection folder, read into table mp3
// by the program's own folder reading.
//   <Dir()>/mp3/Alpha/First Light/01 Dawn.mp3   "Alpha" / "First Light" / "Dawn", track 1, "Rock"
//   <Dir()>/mp3/Alpha/First Light/02 Noon.mp3   "Alpha" / "First Light" / "Noon", track "2/12", ID3v1 too
//   <Dir()>/mp3/Beta/Best.Of.1999/x.mp3         untagged: "Beta" / "Best.Of" / "x"
//   <Dir()>/mp3/Clips/demo.mpg                  a video: title "demo"
//   <Dir()>/mp3/_skip/hidden.mp3                never read
#include "support/Workshop.h"

#include <QStringList>

// Frames of MPEG-1 layer III, 128 kbit/s, 44.1 kHz (100 frames: 2.6 s).
void WriteMP3Frames(const QString& path, int frames = 100);
// Runs the id3v2 tool and returns what it printed.
QString RunId3v2(const QStringList& args);

struct TWorkshopMP3 {
    QString Folder;  // the collection folder, also [Programm] MP3Dir
    QString Dawn, Noon, X, Demo, Hidden;
    qint64 idDawn = 0, idNoon = 0, idX = 0, idDemo = 0;
};

// Switches the collection on in the workshop's ini, makes the files and reads
// them into the database. Call before Main().
TWorkshopMP3 AddWorkshopMP3(TWorkshop& w);
