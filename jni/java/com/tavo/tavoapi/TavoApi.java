package com.tavo.tavoapi;

/**
 * The entry of the class library: loads libzadadod_ed.so and holds the
 * process-wide work directory, under which the library keeps its cache.
 *
 * <p>Every native of the library builds one API context for its call and
 * finishes it before it returns, so nothing is kept between calls but the
 * work directory.  No native throws: each returns 0 or a result code and
 * leaves its results and error texts in fields of the calling object.
 * Read a result field only after the native returned 0: a success does not
 * clear what an earlier failure wrote (errBuff, bDetailErrMsg).
 *
 * <p>Threads: one object per thread.  The natives share nothing but the
 * work directory (each opens its own context), so objects may be used on
 * as many threads as there are objects; two threads on one object
 * overwrite each other's fields.
 *
 * <p>The JVM must find the library: {@code -Djava.library.path=PREFIX/lib}
 * (or LD_LIBRARY_PATH), the folder where {@code cmake --install} puts it
 * beside the jar.
 */
public final class TavoApi {
    static {
        System.loadLibrary("zadadod_ed");
    }

    private TavoApi() {
    }

    /**
     * Makes sure the native library is loaded (every class of the library
     * calls it first, so an application need not).
     */
    public static void load() {
        // The static initialiser does the work.
    }

    /**
     * Sets the work directory once per process.  The first call with a path
     * of fewer than 1024 bytes (UTF-8) sets it for the life of the process;
     * a later call changes nothing: it returns the empty text and the first
     * directory stays (so call it once, at start-up).  Before it is set,
     * contexts work on "." (the JVM's current directory).  A null path sets
     * nothing.
     *
     * @param workDir the folder under which the library keeps its cache
     *        (cache/CRL, cache/CaPubs, ...); it is not created
     * @return "" when the directory was taken or had been set before; "The
     *         length of work directory path can't exceed 1024." for a path
     *         of 1024 bytes or more (nothing is set)
     */
    public static native String _setWorkDir(String workDir);
}
