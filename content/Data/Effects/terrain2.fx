// glfx 1
// The level's terrain: the lit base texture on the first coordinates, a
// detail texture on the second, doubled so that its mid grey leaves the
// base as it is.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0, tex1;

technique Terrain
{
    pass P0
    {
        Lighting = true;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;
        TexCoordIndex[0] = 0;
        Texture[1] = <tex1>;
        ColorOp[1] = Modulate2x; ColorArg1[1] = Texture; ColorArg2[1] = Current;
        AlphaOp[1] = SelectArg1; AlphaArg1[1] = Current;
        TexCoordIndex[1] = 1;
    }
}
