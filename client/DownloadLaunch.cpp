/*
 * Turns what the main window read into the inputs of a run, and a finished run into an offer to
 * open its last file. PrepareDownload comes first; the launch it returns goes back into the other
 * two functions, which ask the borrowed program for its file list again, so the program must
 * outlive the launch.
 */
#include "client/DownloadLaunch.h"

#include "client/HandlerIni.h"
#include "platform/SysUtils.h"
#include "platform/text/TextCodec.h"

TDownloadLaunch PrepareDownload(const TDownloadRequest& request)
{
    TDownloadLaunch launch;
    launch.Folder = EnterDownloadFolder(request.RememberedFolder);
    launch.WebWindow = UsesWebDownload(request.Program->FileList(), request.HttpTicked);
    launch.Inputs.Program = request.Program;
    launch.Inputs.UserName = request.Program->CodigoN;
    launch.Inputs.ReportHttp = request.ReportHttp;
    launch.Inputs.SerialNumber = request.DemoMode ? std::string() : request.SerialNumber;
    return launch;
}

TDownloadOffer OfferAfterDownload(const TDownloadLaunch& launch, const TDownloadRunEnd& end)
{
    const TFileList files = launch.Inputs.Program->FileList();
    TDownloadOffer offer;
    offer.Path = FileToOffer(files, end.Directory, end.Completed, end.LastFileVerified);
    // Without a path the question and the folder stay empty too.
    if (offer.Path.empty())
        return offer;
    const TFileItem& last = *files.back();
    offer.Question = "La descarga del fichero " + DisplayText(last.FileName) + " se ha realizado con éxito\r\n" +
                     "¿ Desea abrir este archivo ahora mismo ?" + "\r\n";
    offer.FolderToRemember = ExtractFilePath(offer.Path);
    return offer;
}

std::string OfferParameter(const TDownloadLaunch& launch)
{
    const TFileList files = launch.Inputs.Program->FileList();
    // back() on an empty list is undefined, hence the empty parameter.
    return files.empty() ? std::string() : LaunchParameter(files.back()->FileName, launch.Folder.LaunchBase);
}
