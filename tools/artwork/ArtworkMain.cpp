// velmora-artwork: draws every picture the editors embed and writes them into one folder.
//
//   velmora-artwork <output folder> <Roboto-Regular.ttf>
//
// The pictures are drawn in code (ArtworkCommon and one file per part of the suite), so the same
// source always gives the same files; the build runs this and embeds the result.
#include "ArtworkCommon.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
bool writePicture (const velmora::artwork::Picture& picture, const juce::File& folder)
{
    juce::Image image (juce::Image::ARGB, picture.width, picture.height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        picture.paint (g, picture.width, picture.height);
    }

    const auto file = folder.getChildFile (picture.fileName);
    std::unique_ptr<juce::ImageFileFormat> format;
    if (file.hasFileExtension ("jpg"))
    {
        auto jpeg = std::make_unique<juce::JPEGImageFormat>();
        jpeg->setQuality (0.95f);
        format = std::move (jpeg);
    }
    else
    {
        format = std::make_unique<juce::PNGImageFormat>();
    }

    juce::MemoryOutputStream encoded;
    if (!format->writeImageToStream (image, encoded))
        return false;
    return file.replaceWithData (encoded.getData(), encoded.getDataSize());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: velmora-artwork <output folder> <Roboto-Regular.ttf>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    juce::MemoryBlock fontData;
    if (!fontFile.loadFileAsData (fontData) || fontData.getSize() == 0)
    {
        std::cerr << "velmora-artwork: cannot read the typeface " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr)
    {
        std::cerr << "velmora-artwork: not a usable typeface: " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    velmora::artwork::setTypeface (typeface);

    if (!folder.createDirectory())
    {
        std::cerr << "velmora-artwork: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    std::vector<velmora::artwork::Picture> pictures;
    for (auto part : {velmora::artwork::framePictures(), velmora::artwork::tessanePictures(),
                      velmora::artwork::pivoraPictures(), velmora::artwork::corvinaPictures(),
                      velmora::artwork::halvanePictures()})
        pictures.insert (pictures.end(), part.begin(), part.end());

    for (const auto& picture : pictures)
    {
        if (!writePicture (picture, folder))
        {
            std::cerr << "velmora-artwork: cannot write " << picture.fileName << "\n";
            return 1;
        }
    }
    return 0;
}
