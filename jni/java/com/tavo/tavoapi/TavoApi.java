package com.tavo.tavoapi;

/**
 * The entry of the class library: loads libzadadod_ed.so and holds the
 * process-wide work directory, under which the library keeps its cache.
 *
 * Every native of the library builds one API context for its call and
 * finishes it before it returns, so nothing is kept between calls but the
 * work directory.  No native throws: each returns 0 or a result code and
 * leaves its results and error texts in fields of the calling object.
 */
public final class TavoApi {
    static {
        System.loadLibrary("zadadod_ed");
    }

    private TavoApi() {
    }

    /** Makes sure the native library is loaded (the classes call it first). */
    public static void load() {
        // The static initialiser does the work.
    }

    /**
     * Sets the work directory once per process.  Returns an empty text when
     * the directory was taken or had been set before (then it is kept), and
     * "The length of work directory path can't exceed 1024." for a path of
     * 1024 bytes or more.  Before it is set, contexts work on ".".
     */
    public static native String _setWorkDir(String workDir);
}
